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

#include <unistd.h>
#include <charconv>
#include <climits>

#include "mapio/ReadMapBytes.h"
#include "mapio/StateFolder.h"
#include "mapio/WriteMapBytes.h"

namespace lodeforge {

namespace {

const QString CopySuffix = QStringLiteral(".lodeforge-recovery");
// Beside a copy once a start of the editor (or the editor that let go of it) offered it.
const QString OfferedSuffix = QStringLiteral(".offered");
constexpr std::string_view FirstLine = "Vantrel Lodeforge recovery copy 1";
// The most bytes of a level's title a copy records for the list.
constexpr std::size_t MaxRecordedTitle = 256;

std::string Encoded(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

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

// Why a copy's lock could not be taken where no other editor holds it: QLockFile gives no
// reason, so a file like the lock is written beside it to learn the system's (a full disk,
// a file size limit...).
QString LockFailure(const QString& folder) {
    const std::string probe = Encoded(
        QDir(folder).filePath(QStringLiteral("probe-%1").arg(QCoreApplication::applicationPid())) +
        CopySuffix + QStringLiteral(".probe"));
    try {
        WriteMapBytes(probe, std::string(64, '\n'));
    } catch (const TCannotWriteFile& error) {
        return QString::fromStdString(error.what());
    }
    ::unlink(probe.c_str());
    return QStringLiteral("its lock cannot be taken");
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

std::string RecoveryCopyBytes(const TRecoveryCopy& record, std::string_view mapBytes) {
    const auto encoded = [](std::string_view text) {
        // Any byte but NUL may be in a name or a title; percent-encoded it stays on its line.
        return QByteArray(text.data(), static_cast<qsizetype>(text.size()))
            .toPercentEncoding()
            .toStdString();
    };
    std::string bytes(FirstLine);
    bytes += "\nfile " + encoded(record.MapFileName);
    bytes += "\ntime " + Utf8(record.Time.toUTC().toString(Qt::ISODateWithMs));
    bytes += "\nsequence " + std::to_string(record.Sequence);
    bytes += "\nwidth " + std::to_string(record.Width);
    bytes += "\nheight " + std::to_string(record.Height);
    bytes += "\ntitle " + encoded(std::string_view(record.Title).substr(0, MaxRecordedTitle));
    const std::string_view thumbnail = record.Thumbnail.size() <= MaxRecoveryThumbnailBytes
                                           ? std::string_view(record.Thumbnail)
                                           : std::string_view();
    bytes += "\nthumbnail " + std::to_string(thumbnail.size()) + "\n";
    bytes += thumbnail;
    bytes += "map " + std::to_string(mapBytes.size()) + "\n";
    bytes += mapBytes;
    return bytes;
}

std::string RecoveryCopyBytes(const std::string& mapFileName, int width, int height,
                              std::string_view mapBytes, const QDateTime& time) {
    TRecoveryCopy record;
    record.MapFileName = mapFileName;
    record.Width = width;
    record.Height = height;
    record.Time = time;
    return RecoveryCopyBytes(record, mapBytes);
}

namespace {

// Reads the record at the start of `bytes`, leaving them at the map's first byte; the map's
// length is returned. Throws std::runtime_error for bytes that are no record of a copy.
std::uint64_t ReadRecord(std::string_view& bytes, TRecoveryCopy& copy) {
    const QString& path = copy.Path;
    const auto take = [&](std::string_view key, bool optional) -> std::optional<std::string_view> {
        const std::size_t end = bytes.find('\n');
        if (end == std::string_view::npos || bytes.substr(0, key.size()) != key) {
            if (optional && end != std::string_view::npos) {
                return std::nullopt;
            }
            Unreadable(path, QStringLiteral("it is no recovery copy of this editor"));
        }
        const std::string_view value = bytes.substr(key.size(), end - key.size());
        bytes.remove_prefix(end + 1);
        return value;
    };
    const auto line = [&](std::string_view key) { return *take(key, false); };
    const auto number = [&](std::string_view text) {
        long long value = -1;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size() || value < 0) {
            Unreadable(path, QStringLiteral("its record is damaged"));
        }
        return value;
    };
    const auto decoded = [](std::string_view text) {
        return QByteArray::fromPercentEncoding(QByteArray(text.data(), qsizetype(text.size())))
            .toStdString();
    };
    line(FirstLine);
    copy.MapFileName = decoded(line("file "));
    copy.Time = QDateTime::fromString(FromUtf8(line("time ")), Qt::ISODateWithMs);
    // Copies of earlier editors have no sequence, title nor thumbnail: they count as the
    // oldest.
    if (const std::optional<std::string_view> sequence = take("sequence ", true)) {
        copy.Sequence = static_cast<std::uint64_t>(number(*sequence));
    }
    copy.Width = static_cast<int>(std::min<long long>(number(line("width ")), INT_MAX));
    copy.Height = static_cast<int>(std::min<long long>(number(line("height ")), INT_MAX));
    if (const std::optional<std::string_view> title = take("title ", true)) {
        copy.Title = decoded(*title);
    }
    if (const std::optional<std::string_view> thumbnail = take("thumbnail ", true)) {
        const auto size = static_cast<unsigned long long>(number(*thumbnail));
        if (size > MaxRecoveryThumbnailBytes || size > bytes.size()) {
            Unreadable(path, QStringLiteral("its record is damaged"));
        }
        copy.Thumbnail = std::string(bytes.substr(0, size));
        bytes.remove_prefix(size);
    }
    const auto mapSize = static_cast<std::uint64_t>(number(line("map ")));
    copy.MapSize = static_cast<std::int64_t>(std::min<std::uint64_t>(mapSize, INT64_MAX));
    return mapSize;
}

}  // namespace

TRecoveredLevel ReadRecoveryCopy(std::string_view bytes, const QString& path) {
    TRecoveredLevel recovered;
    recovered.Copy.Path = path;
    const std::uint64_t mapSize = ReadRecord(bytes, recovered.Copy);
    if (bytes.size() != mapSize) {
        Unreadable(path, QStringLiteral("it is not whole"));
    }
    recovered.MapBytes = std::string(bytes);
    return recovered;
}

TRecoveryCopy ReadRecoveryRecord(std::string_view start, std::int64_t fileSize,
                                 const QString& path) {
    TRecoveryCopy copy;
    copy.Path = path;
    const std::size_t whole = start.size();
    const std::uint64_t mapSize = ReadRecord(start, copy);
    const std::uint64_t recordSize = whole - start.size();
    if (fileSize < 0 || static_cast<std::uint64_t>(fileSize) < recordSize ||
        static_cast<std::uint64_t>(fileSize) - recordSize != mapSize) {
        Unreadable(path, QStringLiteral("it is not whole"));
    }
    return copy;
}

// ---- The store ----

TRecoveryStore::TRecoveryStore(QString folder) : FFolder(std::move(folder)) {}

QStringList TRecoveryStore::CopyFiles() const {
    QStringList files;
    const QDir folder(FFolder);
    // Whatever is named as a copy, also what is no regular file (a link to a device, a
    // folder): listed as damaged, never read.
    for (const QString& name : folder.entryList(
             {QStringLiteral("*") + CopySuffix},
             QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        files << folder.filePath(name);
    }
    return files;
}

TRecoveryCopy TRecoveryStore::Record(const QString& path) const {
    try {
        const TFileStart start =
            ReadFileStart(Encoded(path), MaxRecoveryRecordBytes, Encoded(path));
        return ReadRecoveryRecord(start.Bytes, start.Size, path);
    } catch (const TCannotReadFile& error) {
        TRecoveryCopy damaged;
        damaged.Path = path;
        damaged.Damage =
            QString::fromStdString(error.Reason().empty() ? error.what() : error.Reason());
        return damaged;
    } catch (const std::exception& error) {
        TRecoveryCopy damaged;
        damaged.Path = path;
        // "The recovery copy "NAME" cannot be read: REASON": the reason alone.
        const QString message = QString::fromStdString(error.what());
        const qsizetype colon = message.lastIndexOf(QStringLiteral(": "));
        damaged.Damage = colon < 0 ? message : message.mid(colon + 2);
        return damaged;
    }
}

void TRecoveryStore::SweepLeftovers() const {
    const QDir folder(FFolder);
    // A write cut short leaves its temporary file beside the copy it was writing
    // (IsTemporaryFileOf).
    for (const QString& name : folder.entryList({u'.' + QStringLiteral("*") + CopySuffix + u'*'},
                                                QDir::Files | QDir::Hidden)) {
        const qsizetype end = name.indexOf(CopySuffix) + CopySuffix.size();
        const QString copy = name.mid(1, end - 1);
        if (IsTemporaryFileOf(Encoded(name), Encoded(copy)) && HeldByNone(folder.filePath(copy))) {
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
        const bool copyThere = QFileInfo(copy).exists() || QFileInfo(copy).isSymLink();
        if (rest.startsWith(lockSuffix)) {
            // A lock (or the lock of its removal): it goes with a copy never written.
            if (rest == lockSuffix && !copyThere) {
                HeldByNone(copy);  // a stale lock is taken and so removed
            }
            continue;
        }
        if (rest == OfferedSuffix) {
            if (!copyThere) {
                QFile::remove(folder.filePath(name));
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
        if (HeldByNone(file)) {
            copies.push_back(Record(file));
        }
    }
    // The last written first; the damaged after the whole ones.
    std::stable_sort(copies.begin(), copies.end(),
                     [](const TRecoveryCopy& a, const TRecoveryCopy& b) {
                         if (a.Damage.isEmpty() != b.Damage.isEmpty()) {
                             return a.Damage.isEmpty();
                         }
                         if (a.Sequence != b.Sequence) {
                             return a.Sequence > b.Sequence;
                         }
                         return a.Time != b.Time ? a.Time > b.Time : a.Path > b.Path;
                     });
    return copies;
}

void TRecoveryStore::MarkOffered(const QString& copyPath) const {
    QFile mark(copyPath + OfferedSuffix);
    if (!mark.exists()) {
        mark.open(QIODevice::WriteOnly);
    }
}

void TRecoveryStore::MarkOffered(const std::vector<TRecoveryCopy>& copies) const {
    for (const TRecoveryCopy& copy : copies) {
        MarkOffered(copy.Path);
    }
}

TRecoveredLevel TRecoveryStore::Read(const QString& copyPath) const {
    try {
        const std::string bytes =
            ReadMapBytes(Encoded(copyPath), TReadSource::RegularFiles, Encoded(copyPath));
        return ReadRecoveryCopy(bytes, copyPath);
    } catch (const TCannotReadFile& error) {
        Unreadable(copyPath,
                   QString::fromStdString(error.Reason().empty() ? error.what() : error.Reason()));
    } catch (const std::bad_alloc&) {
        Unreadable(copyPath, QStringLiteral("there is not enough memory"));
    }
}

void TRecoveryStore::Discard(const QString& copyPath) const {
    const std::unique_ptr<QLockFile> lock = CopyLock(copyPath);
    if (!lock->tryLock(0)) {
        throw std::runtime_error(
            QStringLiteral("The recovery copy \"%1\" cannot be discarded: another editor is "
                           "working on that level")
                .arg(copyPath)
                .toStdString());
    }
    const QFileInfo info(copyPath);
    if (info.isDir() && !info.isSymLink()) {
        // A folder named as a copy goes if it is empty.
        if (!QDir().rmdir(copyPath)) {
            throw std::runtime_error(
                QStringLiteral("The recovery copy \"%1\" cannot be discarded: it is a folder "
                               "that is not empty")
                    .arg(copyPath)
                    .toStdString());
        }
    } else if (info.exists() || info.isSymLink()) {
        // A link goes itself, never what it points to.
        QFile file(copyPath);
        if (!file.remove()) {
            throw std::runtime_error(
                QStringLiteral("The recovery copy \"%1\" cannot be discarded: %2")
                    .arg(copyPath, file.errorString())
                    .toStdString());
        }
    }
    QFile::remove(copyPath + OfferedSuffix);
    lock->unlock();
}

void TRecoveryStore::Prune(int limit, const QString& keep) const {
    const QStringList files = CopyFiles();
    if (files.size() <= limit) {
        return;
    }
    struct TCandidate {
        QString Path;
        std::uint64_t Sequence;
    };
    std::vector<TCandidate> candidates;
    for (const QString& file : files) {
        // A copy no start has offered yet stays (its editor ended, maybe in a crash, and
        // nobody was told of it), as does one a running editor holds.
        if (file == keep || !QFile::exists(file + OfferedSuffix) || !HeldByNone(file)) {
            continue;
        }
        candidates.push_back({file, Record(file).Sequence});
    }
    // Written first, first: by the store's sequence, then by name, which begins with the time
    // the copy was first written.
    std::sort(candidates.begin(), candidates.end(), [](const TCandidate& a, const TCandidate& b) {
        return a.Sequence != b.Sequence ? a.Sequence < b.Sequence : a.Path < b.Path;
    });
    qsizetype left = files.size();
    for (const TCandidate& candidate : candidates) {
        if (left <= limit) {
            break;
        }
        try {
            Discard(candidate.Path);
            --left;
        } catch (const std::exception&) {
            // Taken by an editor meanwhile, or not removable: it stays.
        }
    }
}

std::uint64_t TRecoveryStore::NextSequence() const {
    std::uint64_t last = 0;
    for (const QString& file : CopyFiles()) {
        last = std::max(last, Record(file).Sequence);
    }
    return last < std::uint64_t{INT64_MAX} ? last + 1 : last;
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

void TRecoveryWriter::Release(bool offered) {
    Post({TTask::TKind::Release, std::nullopt, {}, offered});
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
            LetGo(false, task.Offered);
            break;
        case TTask::TKind::Adopt: {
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

void TRecoveryWriter::LetGo(bool removeCopy, bool offered) {
    if (FLock == nullptr) {
        return;
    }
    if (removeCopy) {
        QFile::remove(FCopyPath);
        QFile::remove(FCopyPath + OfferedSuffix);
    } else if (offered && QFile::exists(FCopyPath)) {
        TRecoveryStore(FFolder).MarkOffered(FCopyPath);
    }
    FLock->unlock();
    const std::lock_guard guard(FMutex);
    FLock.reset();
    FCopyPath.clear();
}

void TRecoveryWriter::WriteCopy(const TRecoveryLevel& level) {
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
                          : LockFailure(FFolder);
        }
    }
    if (!failure) {
        try {
            TRecoveryCopy record;
            record.MapFileName = level.MapFileName;
            record.Width = level.Width;
            record.Height = level.Height;
            record.Title = level.Title;
            record.Time = QDateTime::currentDateTimeUtc();
            record.Sequence = TRecoveryStore(FFolder).NextSequence();
            if (level.Thumbnail) {
                record.Thumbnail = level.Thumbnail();
            }
            const std::string bytes = RecoveryCopyBytes(record, level.MapBytes());
            // Whole or not at all, as Save writes a map.
            const std::string path = QFile::encodeName(FCopyPath).toStdString();
            WriteMapBytes(path, bytes, {}, path);
            // What it holds now was never offered.
            QFile::remove(FCopyPath + OfferedSuffix);
        } catch (const std::bad_alloc&) {
            failure = QStringLiteral("there is not enough memory");
        } catch (const std::exception& error) {
            failure = QString::fromStdString(error.what());
        }
    }
    if (!failure) {
        TRecoveryStore(FFolder).Prune(MaxRecoveryCopies, FCopyPath);
    }
    FReport(failure.value_or(QString()));
}

}  // namespace lodeforge
