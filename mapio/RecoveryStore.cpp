/*
 * Keeps copies of levels being edited and finds those that an ended editor left behind. The writer
 * queues requests and carries them out on its own thread: a write locks a new copy's name or uses
 * the one it holds, saves header and map bytes, prunes older copies and reports the outcome. The
 * store knows only the folder, and tells copies in use from free ones by trying the same QLockFile
 * locks. A copy is therefore written or removed only while its lock is held.
 */
#include "mapio/RecoveryStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <algorithm>
#include <atomic>
#include <new>
#include <stdexcept>

#include <charconv>
#include <climits>

#include "mapio/StateFolder.h"
#include "mapio/WriteMapBytes.h"

namespace lodeforge {

namespace {

const QString CopySuffix = QStringLiteral(".lodeforge-recovery");
constexpr std::string_view FirstLine = "Vantrel Lodeforge recovery copy 1";

QString LockPathOf(const QString& copyPath) {
    return copyPath + QStringLiteral(".lock");
}

// A lock on a copy as every editor takes it: never stale by age, only when the editor that
// holds it is gone.
std::unique_ptr<QLockFile> CopyLock(const QString& copyPath) {
    auto lock = std::make_unique<QLockFile>(LockPathOf(copyPath));
    lock->setStaleLockTime(0);
    // Not locked yet: the caller has to try it and look at the result. A lock still held is let go
    // when the object is destroyed.
    return lock;
}

// Whether no running editor holds the copy: its lock can be taken. It is let go at once.
bool HeldByNone(const QString& copyPath) {
    // The answer can be out of date as soon as the lock is let go, so code that acts on the copy
    // itself, as Discard does, takes the lock again and keeps it.
    const std::unique_ptr<QLockFile> lock = CopyLock(copyPath);
    if (!lock->tryLock(0)) {
        return false;
    }
    lock->unlock();
    return true;
}

// A name no other copy has: the time, this process and a count.
QString NewCopyName() {
    // The count tells apart names made by one process within a millisecond; it is atomic because
    // each writer asks from its own thread.
    static std::atomic<int> count{0};
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) +
           QStringLiteral("-%1-%2").arg(QCoreApplication::applicationPid()).arg(++count) +
           CopySuffix;
}

std::string Utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

[[noreturn]] void Unreadable(const QString& path, const QString& reason) {
    throw std::runtime_error(QStringLiteral("The recovery copy \"%1\" cannot be read: %2")
                                 .arg(path, reason)
                                 .toStdString());
}

}  // namespace

QString RecoveryFolder() {
    return StateFolder() + QStringLiteral("/recovery");
}

// ReadRecoveryCopy asks for the lines in this same order, so both must change together. The map
// line stays last: whatever follows its line feed is taken as map bytes, line feeds included.
std::string RecoveryCopyBytes(const std::string& mapFileName, int width, int height,
                              std::string_view mapBytes, const QDateTime& time) {
    std::string bytes(FirstLine);
    // The file name may hold any byte but NUL; percent-encoded it stays on its line.
    bytes += "\nfile " + QByteArray::fromStdString(mapFileName).toPercentEncoding().toStdString();
    bytes += "\ntime " + Utf8(time.toUTC().toString(Qt::ISODateWithMs));
    bytes += "\nwidth " + std::to_string(width);
    bytes += "\nheight " + std::to_string(height);
    bytes += "\nmap " + std::to_string(mapBytes.size()) + "\n";
    bytes += mapBytes;
    return bytes;
}

TRecoveredLevel ReadRecoveryCopy(std::string_view bytes, const QString& path) {
    TRecoveredLevel recovered;
    TRecoveryCopy& copy = recovered.Copy;
    copy.Path = path;
    // Takes the next line off the front of bytes and returns what follows the key. For "width 80"
    // and the key "width ", end is 8 and the key 6 long, so the value is the 2 characters "80". A
    // matching key holds no line feed, so the subtraction cannot go below zero.
    const auto line = [&](std::string_view key) {
        const std::size_t end = bytes.find('\n');
        if (end == std::string_view::npos || bytes.substr(0, key.size()) != key) {
            Unreadable(path, QStringLiteral("it is no recovery copy of this editor"));
        }
        const std::string_view value = bytes.substr(key.size(), end - key.size());
        bytes.remove_prefix(end + 1);
        return value;
    };
    const auto number = [&](std::string_view key) {
        const std::string_view text = line(key);
        long long value = -1;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text must be one number: empty text, "80x", a negative value and one too large
        // for long long are all refused.
        if (error != std::errc() || end != text.data() + text.size() || value < 0) {
            Unreadable(path, QStringLiteral("its record is damaged"));
        }
        return value;
    };
    // Each call moves bytes on by a line, so the order of the calls from here on is the format.
    // This one only checks; its value is dropped.
    line(FirstLine);
    const std::string_view file = line("file ");
    copy.MapFileName =
        QByteArray::fromPercentEncoding(QByteArray(file.data(), qsizetype(file.size())))
            .toStdString();
    copy.Time = QDateTime::fromString(FromUtf8(line("time ")), Qt::ISODateWithMs);
    // Cut down to INT_MAX before the cast, so a huge number in the header cannot turn into a
    // negative width.
    copy.Width = static_cast<int>(std::min<long long>(number("width "), INT_MAX));
    copy.Height = static_cast<int>(std::min<long long>(number("height "), INT_MAX));
    const auto mapSize = static_cast<unsigned long long>(number("map "));
    // By now bytes holds only what follows the header. With "map 100" and 60 bytes left the copy
    // was cut short; bytes too many are refused as well.
    if (bytes.size() != mapSize) {
        Unreadable(path, QStringLiteral("it is not whole"));
    }
    recovered.MapBytes = std::string(bytes);
    return recovered;
}

// ---- The store ----

TRecoveryStore::TRecoveryStore(QString folder) : FFolder(std::move(folder)) {}

QStringList TRecoveryStore::CopyFiles() const {
    QStringList files;
    const QDir folder(FFolder);
    // Without QDir::Hidden the temporary files, whose names begin with a dot, stay out, and lock
    // files do not end in the suffix. A folder that does not exist gives an empty list.
    for (const QString& name :
         folder.entryList({QStringLiteral("*") + CopySuffix}, QDir::Files, QDir::Name)) {
        files << folder.filePath(name);
    }
    return files;
}

void TRecoveryStore::SweepLeftovers() const {
    const QDir folder(FFolder);
    // A write cut short leaves its temporary file, ".NAME.lodeforge-PID-XXXXXX", beside NAME.
    for (const QString& name : folder.entryList(
             {u'.' + QStringLiteral("*") + CopySuffix + QStringLiteral(".lodeforge-*")},
             QDir::Files | QDir::Hidden)) {
        // For ".X.lodeforge-recovery.lodeforge-1-a" the suffix starts at 2 and is 19 long, so end
        // is 21 and mid(1, 20) gives the copy's name, "X.lodeforge-recovery". Its lock decides, so
        // the file of a write still going on is kept.
        const qsizetype end = name.indexOf(CopySuffix) + CopySuffix.size();
        if (HeldByNone(folder.filePath(name.mid(1, end - 1)))) {
            QFile::remove(folder.filePath(name));
        }
    }
    const QString lockSuffix = QStringLiteral(".lock");
    for (const QString& name : folder.entryList({QStringLiteral("*") + CopySuffix + u'.' + u'*'},
                                                QDir::Files | QDir::Hidden)) {
        if (name.startsWith(u'.')) {
            continue;  // a write's temporary file, above
        }
        const qsizetype end = name.indexOf(CopySuffix) + CopySuffix.size();
        const QString copy = folder.filePath(name.left(end));
        const QString rest = name.mid(end);
        // An editor that has locked its name but not yet written the copy comes by here too; its
        // lock cannot be taken, so it stays.
        if (rest.startsWith(lockSuffix)) {
            // A lock (or the lock of its removal): it goes with a copy never written.
            if (rest == lockSuffix && !QFile::exists(copy)) {
                HeldByNone(copy);  // a stale lock is taken and so removed
            }
            continue;
        }
        if (HeldByNone(copy)) {
            QFile::remove(folder.filePath(name));
        }
    }
}

int TRecoveryStore::OfferedCount() const {
    SweepLeftovers();
    const QStringList files = CopyFiles();
    // Damaged copies are counted too, so this can be more than Offered returns.
    return static_cast<int>(std::count_if(files.begin(), files.end(), HeldByNone));
}

std::vector<TRecoveryCopy> TRecoveryStore::Offered() const {
    SweepLeftovers();
    std::vector<TRecoveryCopy> copies;
    for (const QString& file : CopyFiles()) {
        if (!HeldByNone(file)) {
            continue;
        }
        try {
            // Reads and checks the whole file, map bytes included, though only the record is kept.
            copies.push_back(Read(file).Copy);
        } catch (const std::exception&) {
            // Not a whole copy: nothing to offer.
        }
    }
    std::sort(copies.begin(), copies.end(),
              [](const TRecoveryCopy& a, const TRecoveryCopy& b) { return a.Time > b.Time; });
    return copies;
}

TRecoveredLevel TRecoveryStore::Read(const QString& copyPath) const {
    QFile file(copyPath);
    if (!file.open(QIODevice::ReadOnly)) {
        Unreadable(copyPath, file.errorString());
    }
    try {
        const QByteArray bytes = file.readAll();
        // readAll does not throw on a failed read but returns what it got, so the error has to be
        // asked for.
        if (file.error() != QFileDevice::NoError) {
            Unreadable(copyPath, file.errorString());
        }
        return ReadRecoveryCopy(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), copyPath);
    } catch (const std::bad_alloc&) {
        // Covers both reading the file and copying its map bytes, so callers have only
        // runtime_error to deal with. The errors thrown by Unreadable above pass by this handler.
        Unreadable(copyPath, QStringLiteral("there is not enough memory"));
    }
}

void TRecoveryStore::Discard(const QString& copyPath) const {
    // Held until the file is gone, so that no editor can adopt the copy in between. When an error
    // is thrown, the lock's destructor lets it go.
    const std::unique_ptr<QLockFile> lock = CopyLock(copyPath);
    if (!lock->tryLock(0)) {
        throw std::runtime_error(
            QStringLiteral("The recovery copy \"%1\" cannot be discarded: another editor is "
                           "working on that level")
                .arg(copyPath)
                .toStdString());
    }
    QFile file(copyPath);
    // A copy that is already gone counts as discarded.
    if (file.exists() && !file.remove()) {
        throw std::runtime_error(QStringLiteral("The recovery copy \"%1\" cannot be discarded: %2")
                                     .arg(copyPath, file.errorString())
                                     .toStdString());
    }
    lock->unlock();
}

void TRecoveryStore::Prune(int limit, const QString& keep) const {
    QStringList files = CopyFiles();
    if (files.size() <= limit) {
        return;
    }
    // Oldest first: by the time each was last written, then by name, which begins with the
    // time it was first written.
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        const QDateTime aTime = QFileInfo(a).lastModified();
        const QDateTime bTime = QFileInfo(b).lastModified();
        return aTime != bTime ? aTime < bTime : a < b;
    });
    // With 23 copies and a limit of 20, the three oldest that can be discarded go. The kept copy
    // and those held by others still count, so more than the limit may remain.
    qsizetype left = files.size();
    for (const QString& file : files) {
        if (left <= limit) {
            break;
        }
        if (file == keep) {
            continue;
        }
        try {
            Discard(file);
            --left;
        } catch (const std::exception&) {
            // Held by a running editor: it stays.
        }
    }
}

// ---- The writer ----

TRecoveryWriter::TRecoveryWriter(QString folder, TReport report)
    : FFolder(std::move(folder)), FReport(std::move(report)), FThread([this] { Run(); }) {}

// Release is queued before FStopping is set, and Run ends only on an empty queue, so waiting
// writes are finished and the lock is let go before the join.
TRecoveryWriter::~TRecoveryWriter() {
    Release();
    {
        const std::lock_guard guard(FMutex);
        FStopping = true;
    }
    FWake.notify_all();
    FThread.join();
}

void TRecoveryWriter::Post(TTask task) {
    {
        const std::lock_guard guard(FMutex);
        // A write not begun yet is overtaken by a newer one.
        if (task.Kind == TTask::TKind::Write && !FTasks.empty() &&
            FTasks.back().Kind == TTask::TKind::Write) {
            // Only the last task is looked at, so the order against other requests holds: Write,
            // Release, Write stays three tasks, while Write, Write becomes one. The replaced write
            // is never reported.
            FTasks.back() = std::move(task);
        } else {
            FTasks.push_back(std::move(task));
        }
    }
    FWake.notify_all();
}

void TRecoveryWriter::Write(TRecoveryLevel level) {
    Post({TTask::TKind::Write, std::move(level), {}});
}

void TRecoveryWriter::Remove() {
    Post({TTask::TKind::Remove, std::nullopt, {}});
}

void TRecoveryWriter::Release() {
    Post({TTask::TKind::Release, std::nullopt, {}});
}

void TRecoveryWriter::Adopt(const QString& copyPath) {
    Post({TTask::TKind::Adopt, std::nullopt, copyPath});
}

void TRecoveryWriter::Wait() {
    std::unique_lock guard(FMutex);
    // FBusy is needed because Run takes a task off the queue before doing it. Calling this from
    // the report would wait forever, as the task that reports is still busy.
    FIdle.wait(guard, [this] { return FTasks.empty() && !FBusy; });
}

QString TRecoveryWriter::CurrentCopy() const {
    const std::lock_guard guard(FMutex);
    return FCopyPath;
}

// The thread starts in the constructor, so FThread must stay the last member: the others have to
// exist before this runs.
void TRecoveryWriter::Run() {
    std::unique_lock guard(FMutex);
    for (;;) {
        FWake.wait(guard, [this] { return FStopping || !FTasks.empty(); });
        if (FTasks.empty()) {
            return;  // stopping, with nothing left to do
        }
        TTask task = std::move(FTasks.front());
        FTasks.pop_front();
        FBusy = true;
        // Do runs without the mutex: it locks FMutex itself in places, and callers of Post must
        // not wait for the disk.
        guard.unlock();
        Do(task);
        guard.lock();
        FBusy = false;
        if (FTasks.empty()) {
            FIdle.notify_all();
        }
    }
}

void TRecoveryWriter::Do(TTask& task) {
    switch (task.Kind) {
        case TTask::TKind::Write:
            WriteCopy(*task.Level);
            break;
        case TTask::TKind::Remove:
            LetGo(true);
            break;
        case TTask::TKind::Release:
            LetGo(false);
            break;
        case TTask::TKind::Adopt: {
            // The copy held so far stays on disk. If the new lock cannot be taken, no copy is held
            // and the next write begins a new one.
            LetGo(false);
            std::unique_ptr<QLockFile> lock = CopyLock(task.Path);
            if (lock->tryLock(0)) {
                const std::lock_guard guard(FMutex);
                FLock = std::move(lock);
                FCopyPath = task.Path;
            }
            break;
        }
    }
}

void TRecoveryWriter::LetGo(bool removeCopy) {
    // Nothing is held before the first write or after an earlier release, as when the destructor
    // releases once more.
    if (FLock == nullptr) {
        return;
    }
    if (removeCopy) {
        // Done before the unlock, while no other editor can take the copy.
        QFile::remove(FCopyPath);
    }
    FLock->unlock();
    // Only this thread changes the lock and the path, so it reads them without the mutex; changes
    // need it because CurrentCopy reads the path from other threads.
    const std::lock_guard guard(FMutex);
    FLock.reset();
    FCopyPath.clear();
}

void TRecoveryWriter::WriteCopy(const TRecoveryLevel& level) {
    // Each later step runs only while failure is empty, so the first reason is the one reported.
    std::optional<QString> failure = MakeStateFolder(FFolder);
    if (!failure && FLock == nullptr) {
        // The lock comes first: no other editor may take a copy for one it could have.
        const QString path = QDir(FFolder).filePath(NewCopyName());
        std::unique_ptr<QLockFile> lock = CopyLock(path);
        if (lock->tryLock(0)) {
            const std::lock_guard guard(FMutex);
            FLock = std::move(lock);
            FCopyPath = path;
        } else {
            failure = lock->error() == QLockFile::PermissionError
                          ? QStringLiteral("the folder \"%1\" takes no new files").arg(FFolder)
                          : QStringLiteral("its lock cannot be taken");
        }
    }
    if (!failure) {
        try {
            // MapBytes is called here, on the writer's thread, and what it throws is caught below.
            // After a failure the lock and name are kept, so the next write tries the same copy.
            const std::string bytes =
                RecoveryCopyBytes(level.MapFileName, level.Width, level.Height, level.MapBytes(),
                                  QDateTime::currentDateTimeUtc());
            // Whole or not at all, as Save writes a map.
            const std::string path = QFile::encodeName(FCopyPath).toStdString();
            WriteMapBytes(path, bytes, {}, path);
        } catch (const std::bad_alloc&) {
            failure = QStringLiteral("there is not enough memory");
        } catch (const std::exception& error) {
            failure = QString::fromStdString(error.what());
        }
    }
    if (!failure) {
        // Pruned only after a successful write, so older copies are not given up for one that was
        // never made.
        TRecoveryStore(FFolder).Prune(MaxRecoveryCopies, FCopyPath);
    }
    // Called without the mutex held. It must not throw, since nothing on this thread would catch
    // it and the program would end.
    FReport(failure.value_or(QString()));
}

}  // namespace lodeforge
