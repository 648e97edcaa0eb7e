#pragma once

#include <QDateTime>
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class QLockFile;

namespace lodeforge {

// The most levels the store keeps copies of; the oldest go first.
inline constexpr int MaxRecoveryCopies = 20;

// The recovery copies' folder inside the state folder.
QString RecoveryFolder();

// A level to keep as a recovery copy: the map file it belongs to (empty: not saved yet), the
// width and height the fields showed, and what makes its bytes as a map file of every stored
// cell, those a narrowing hides too. The bytes are made on the writer's thread, from whatever
// the maker holds (a copy of the level), so the window's share is handing that over.
struct TRecoveryLevel {
    std::string MapFileName;  // the system's bytes
    int Width = 0;
    int Height = 0;
    std::function<std::string()> MapBytes;
};

// What a copy records of itself.
struct TRecoveryCopy {
    QString Path;             // the copy's own file
    std::string MapFileName;  // the map file the level belongs to, the system's bytes; empty: none
    QDateTime Time;           // when it was written
    int Width = 0;            // the level's size, as the width and height fields showed it
    int Height = 0;
};

// A copy read back: its record and its level as a map file of every stored cell, which the
// editor opens and then narrows to the recorded width and height.
struct TRecoveredLevel {
    TRecoveryCopy Copy;
    std::string MapBytes;
};

// The bytes of a recovery copy: a few header lines that record it, then the level's map bytes,
// whose length the header gives, so a copy cut short is known.
std::string RecoveryCopyBytes(const std::string& mapFileName, int width, int height,
                              std::string_view mapBytes, const QDateTime& time);
// Reads a copy's bytes. Throws std::runtime_error for bytes that are no whole copy.
TRecoveredLevel ReadRecoveryCopy(std::string_view bytes, const QString& path);

// The copies in a folder. Each copy has a lock file beside it (QLockFile) that the editor
// working on the level holds; only copies whose lock is gone or stale (its editor ended, also
// by a crash or a kill) are offered, discarded or pruned, so two editors running at once keep
// their copies apart.
class TRecoveryStore {
  public:
    explicit TRecoveryStore(QString folder = RecoveryFolder());
    const QString& Folder() const { return FFolder; }

    // The copies no running editor holds, newest first. Copies that cannot be read are left
    // out (and left alone). Leftovers of editors that ended are cleared away.
    std::vector<TRecoveryCopy> Offered() const;
    // How many copies no running editor holds, without reading them.
    int OfferedCount() const;
    // Reads a copy. Throws std::runtime_error naming the copy when it cannot be read whole.
    TRecoveredLevel Read(const QString& copyPath) const;
    // Removes a copy no editor holds. Throws std::runtime_error when another editor holds it
    // or it cannot be removed.
    void Discard(const QString& copyPath) const;
    // Keeps at most `limit` copies, removing the oldest of those no editor holds; `keep` is
    // never removed.
    void Prune(int limit, const QString& keep) const;

  private:
    QStringList CopyFiles() const;
    // What an editor that ended without letting go may leave besides its copy: a lock of a
    // copy never written, or the temporary file of a write cut short. Removed once no running
    // editor holds the copy they belong to.
    void SweepLeftovers() const;
    QString FFolder;
};

// Writes the recovery copy of the level one editor works on, on a thread of its own: the window
// hands over a copy of the level and goes on. The requests are carried out in the order given;
// a write still waiting when a newer one comes is replaced by it. The editor holds the copy's
// lock from before its first write until the level is saved or left.
class TRecoveryWriter {
  public:
    // Called on the writer's thread after each write: an empty text when the copy is written,
    // else why it is not.
    using TReport = std::function<void(const QString& failure)>;

    TRecoveryWriter(QString folder, TReport report);
    // Finishes what was asked, keeps the copy and lets go of its lock.
    ~TRecoveryWriter();
    TRecoveryWriter(const TRecoveryWriter&) = delete;
    TRecoveryWriter& operator=(const TRecoveryWriter&) = delete;

    // Writes the level as the copy, the first time under a new name and lock.
    void Write(TRecoveryLevel level);
    // The level was saved or went back to its saved state: its copy goes.
    void Remove();
    // The editor leaves the level (New Level, Open, Exit): its copy stays, offered for recovery;
    // the next write begins a new copy.
    void Release();
    // The level now being edited is the one of this copy (held by no editor): its lock is taken
    // and the next writes go to it.
    void Adopt(const QString& copyPath);
    // Returns once everything asked before has been done.
    void Wait();
    // The copy being written to now; empty while there is none. For tests.
    QString CurrentCopy() const;

  private:
    struct TTask {
        enum class TKind { Write, Remove, Release, Adopt } Kind;
        std::optional<TRecoveryLevel> Level;
        QString Path;
    };
    void Post(TTask task);
    void Run();
    void Do(TTask& task);
    void WriteCopy(const TRecoveryLevel& level);
    void LetGo(bool removeCopy);

    const QString FFolder;
    const TReport FReport;
    mutable std::mutex FMutex;
    std::condition_variable FWake;
    std::condition_variable FIdle;
    std::deque<TTask> FTasks;
    bool FBusy = false;
    bool FStopping = false;
    // Owned by the thread while it runs.
    QString FCopyPath;
    std::unique_ptr<QLockFile> FLock;
    std::thread FThread;
};

}  // namespace lodeforge
