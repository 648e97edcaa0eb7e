#pragma once

#include <QDateTime>
#include <QString>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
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

// The most levels the store keeps copies of; the oldest written go first, but never a copy that
// no start of the editor has offered yet.
inline constexpr int MaxRecoveryCopies = 20;

// The most bytes of a copy read to list it: its record, the picture of its level among them.
inline constexpr std::size_t MaxRecoveryRecordBytes = std::size_t{128} * 1024;
// The largest picture of its level a copy keeps.
inline constexpr std::size_t MaxRecoveryThumbnailBytes = std::size_t{64} * 1024;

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
    // Optional: a small picture of the level (a PNG file's bytes, at most
    // MaxRecoveryThumbnailBytes; a larger one is left out), made on the writer's thread too.
    std::function<std::string()> Thumbnail = {};
    std::string Title = {};  // the level's title, the map's bytes, for the list of copies
};

// What a copy records of itself.
struct TRecoveryCopy {
    QString Path;             // the copy's own file
    std::string MapFileName;  // the map file the level belongs to, the system's bytes; empty: none
    QDateTime Time;           // when it was written
    std::uint64_t Sequence = 0;  // the store's order of writes: a later write, a larger number
    int Width = 0;               // the level's size, as the width and height fields showed it
    int Height = 0;
    std::string Title;         // the level's title, the map's bytes
    std::int64_t MapSize = 0;  // the bytes of its map
    std::string Thumbnail;     // a PNG of the level; empty: none kept
    // Why the copy cannot be opened (it is cut short, no copy of this editor, not a regular
    // file...); empty for a whole copy. A damaged copy is listed so that it can be discarded.
    QString Damage;
};

// A copy read back: its record and its level as a map file of every stored cell, which the
// editor opens and then narrows to the recorded width and height.
struct TRecoveredLevel {
    TRecoveryCopy Copy;
    std::string MapBytes;
};

// The bytes of a recovery copy: a few header lines that record it, then the level's map bytes,
// whose length the header gives, so a copy cut short is known.
// `record` gives the map file name, time, sequence, size, title and thumbnail (its Path, MapSize
// and Damage are not written).
std::string RecoveryCopyBytes(const TRecoveryCopy& record, std::string_view mapBytes);
std::string RecoveryCopyBytes(const std::string& mapFileName, int width, int height,
                              std::string_view mapBytes, const QDateTime& time);
// Reads a copy's bytes. Throws std::runtime_error for bytes that are no whole copy.
TRecoveredLevel ReadRecoveryCopy(std::string_view bytes, const QString& path);
// Reads a copy's record from its first bytes (at least the record, else all) and the size of
// the whole file, without its map. Throws std::runtime_error for a copy that is not whole.
TRecoveryCopy ReadRecoveryRecord(std::string_view start, std::int64_t fileSize,
                                 const QString& path);

// The copies in a folder. Each copy has a lock file beside it (QLockFile) that the editor
// working on the level holds; only copies whose lock is gone or stale (its editor ended, also
// by a crash or a kill) are offered, discarded or pruned, so two editors running at once keep
// their copies apart.
class TRecoveryStore {
  public:
    explicit TRecoveryStore(QString folder = RecoveryFolder());
    const QString& Folder() const { return FFolder; }

    // The copies no running editor holds, the last written first, each read from its record
    // alone (MaxRecoveryRecordBytes at most); copies that cannot be read are there too, last,
    // with the reason (Damage), so that they can be discarded. Leftovers of editors that ended
    // are cleared away.
    std::vector<TRecoveryCopy> Offered() const;
    // How many copies no running editor holds, damaged ones too, as Offered() lists them,
    // without reading them.
    int OfferedCount() const;
    // Records that these copies were offered at a start of the editor: from then on they may
    // be pruned.
    void MarkOffered(const std::vector<TRecoveryCopy>& copies) const;
    void MarkOffered(const QString& copyPath) const;
    // Reads a copy, by the bound and the rule of a map file (a regular file of at most
    // MaxMapFileBytes). Throws std::runtime_error naming the copy when it cannot be read whole.
    TRecoveredLevel Read(const QString& copyPath) const;
    // Removes a copy no editor holds. Throws std::runtime_error when another editor holds it
    // or it cannot be removed.
    void Discard(const QString& copyPath) const;
    // Keeps at most `limit` copies, removing those written first of the ones no editor holds
    // and a start has offered; `keep` is never removed. The order is the store's sequence of
    // writes, not any time stamp: a copy dated in the future is not the newest for it.
    void Prune(int limit, const QString& keep) const;
    // The number for the next write: above every copy's in the store.
    std::uint64_t NextSequence() const;

  private:
    QStringList CopyFiles() const;
    TRecoveryCopy Record(const QString& path) const;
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
    // the next write begins a new copy. `offered`: the editor goes on and offers it itself (its
    // File menu counts it), so it may be pruned as one a start offered; else (the editor ends)
    // it waits for the next start.
    void Release(bool offered = false);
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
        bool Offered = false;
    };
    void Post(TTask task);
    void Run();
    void Do(TTask& task);
    void WriteCopy(const TRecoveryLevel& level);
    void LetGo(bool removeCopy, bool offered = false);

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
