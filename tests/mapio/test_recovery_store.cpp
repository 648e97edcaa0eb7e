#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <map>
#include <mutex>

#include "mapio/RecoveryStore.h"

namespace lodeforge {
namespace {

// A level's map bytes, as the window's maker gives them, and a record for it: a width and
// height the fields showed, a map file name of awkward bytes.
const std::string Map =
    "Grotto \xE9\r\nterrain 0\r\nbackground 1\r\nwater murky\r\nx + L\r\n  G\r\n";

// The file name holds a line break, a percent sign and a byte that is not UTF-8, so a record that
// went through plain lines of text would not give it back.
TRecoveryLevel NarrowedLevel(std::string bytes = Map) {
    TRecoveryLevel level;
    level.MapFileName = "/maps/odd\nname 100%\xFF.txt";
    level.Width = 30;
    level.Height = 25;
    level.MapBytes = [bytes] { return bytes; };
    return level;
}

std::string MapOf(const TRecoveryStore& store, const QString& copy) {
    return store.Read(copy).MapBytes;
}

// Collects what a writer reports; a write that worked adds an empty string. The callback keeps a
// pointer to this object, so it must outlive the writer and is declared before it. Seen is read
// without the mutex, so only after Wait.
struct TReports {
    std::mutex Mutex;
    QStringList Seen;
    TRecoveryWriter::TReport Report() {
        return [this](const QString& failure) {
            const std::lock_guard guard(Mutex);
            Seen << failure;
        };
    }
};

TEST(RecoveryCopy, KeepsTheMapBytesAndItsRecord) {
    const TRecoveryLevel level = NarrowedLevel();
    // Milliseconds other than zero make a record that keeps whole seconds fail the comparison
    // below.
    const QDateTime time = QDateTime::fromString("2024-03-01T10:20:30.456Z", Qt::ISODateWithMs);
    const TRecoveredLevel back = ReadRecoveryCopy(
        RecoveryCopyBytes(level.MapFileName, level.Width, level.Height, Map, time), "copy");
    EXPECT_EQ(back.MapBytes, Map);
    EXPECT_EQ(back.Copy.MapFileName, level.MapFileName);
    EXPECT_EQ(back.Copy.Time, time);
    EXPECT_EQ(back.Copy.Width, 30);
    EXPECT_EQ(back.Copy.Height, 25);
}

TEST(RecoveryCopy, ACopyCutShortOrLengthenedIsRefused) {
    const std::string bytes =
        RecoveryCopyBytes("/maps/a.txt", 30, 25, Map, QDateTime::currentDateTimeUtc());
    // The cuts run from nothing at all to a copy that lacks only its last byte.
    for (const std::size_t length :
         {std::size_t{0}, std::size_t{10}, std::size_t{60}, bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE(length);
        EXPECT_THROW(ReadRecoveryCopy(std::string_view(bytes).substr(0, length), "c"),
                     std::runtime_error);
    }
    EXPECT_THROW(ReadRecoveryCopy(bytes + "x", "c"), std::runtime_error);
    EXPECT_NO_THROW(ReadRecoveryCopy(bytes, "c"));
}

TEST(RecoveryWriter, HoldsItsCopyUntilItLetsGo) {
    QTemporaryDir state;
    const QString folder = state.filePath("recovery");
    TReports reports;
    // The folder does not exist yet; the first Write has to make it.
    TRecoveryStore store(folder);
    TRecoveryWriter writer(folder, reports.Report());
    writer.Write(NarrowedLevel());
    writer.Wait();
    ASSERT_EQ(reports.Seen, QStringList{QString()});
    const QString copy = writer.CurrentCopy();
    ASSERT_TRUE(QFile::exists(copy));
    // Held: not offered, and not discarded by another.
    EXPECT_TRUE(store.Offered().empty());
    EXPECT_EQ(store.OfferedCount(), 0);
    EXPECT_THROW(store.Discard(copy), std::runtime_error);
    // Later writes go to the same copy.
    writer.Write(NarrowedLevel(Map + "xx\r\n"));
    writer.Wait();
    EXPECT_EQ(writer.CurrentCopy(), copy);
    EXPECT_EQ(MapOf(store, copy), Map + "xx\r\n");
    // Let go: offered, as written.
    writer.Release();
    writer.Wait();
    const std::vector<TRecoveryCopy> offered = store.Offered();
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].Path, copy);
    // Taken back, then removed as after a Save.
    writer.Adopt(copy);
    writer.Wait();
    EXPECT_TRUE(store.Offered().empty());
    writer.Remove();
    writer.Wait();
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{});
}

TEST(RecoveryWriter, TheDestructorKeepsTheCopyOffered) {
    QTemporaryDir state;
    TReports reports;
    {
        // No Wait or Release before the scope ends: the destructor itself must finish the write
        // and let go of the copy, or nothing would be offered below.
        TRecoveryWriter writer(state.path(), reports.Report());
        writer.Write(NarrowedLevel());
    }
    const std::vector<TRecoveryCopy> offered = TRecoveryStore(state.path()).Offered();
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].Width, 30);
}

TEST(RecoveryStore, ACopyWhoseEditorDiedIsOffered) {
    QTemporaryDir state;
    const QString copy = state.filePath("20240101-000000-000-1-1.lodeforge-recovery");
    const std::string bytes = RecoveryCopyBytes("", 30, 25, Map, QDateTime::currentDateTimeUtc());
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    file.close();
    // An editor takes the lock and ends without letting go, as a kill leaves it.
    const pid_t child = fork();
    // _exit skips destructors, so QLockFile leaves its file behind and the child does not delete
    // the parent's temporary folder.
    if (child == 0) {
        QLockFile lock(copy + ".lock");
        // Zero turns off expiry by age, so the lock goes stale only through the end of its
        // process.
        lock.setStaleLockTime(0);
        _exit(lock.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    // This also reaps the child: until then its process id still exists and the lock would look
    // held.
    waitpid(child, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(QFile::exists(copy + ".lock"));
    TRecoveryStore store(state.path());
    EXPECT_EQ(store.Offered().size(), 1u);
    store.Discard(copy);
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_TRUE(store.Offered().empty());
}

TEST(RecoveryStore, LeftoversOfEditorsThatEndedAreClearedAndHeldOnesKept) {
    QTemporaryDir state;
    TReports reports;
    TRecoveryWriter writer(state.path(), reports.Report());
    writer.Write(NarrowedLevel());
    writer.Wait();
    const QString held = writer.CurrentCopy();
    const QString dead = state.filePath("20240101-000000-000-1-1.lodeforge-recovery");
    const QString cut =
        state.filePath(".20240101-000000-000-1-1.lodeforge-recovery.lodeforge-1-Ab12Cd");
    const QString writing =
        QFileInfo(held).path() + "/." + QFileInfo(held).fileName() + ".lodeforge-2-Xy34Zw";
    // The three named after the copy nobody holds must go; the two named after the held copy must
    // stay.
    const QStringList leftovers{dead + ".lock", dead + ".Ab12Cd", held + ".Xy34Zw", cut, writing};
    for (const QString& path : leftovers) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("999999999\nlodeforge\n\n");  // a lock of a process long gone
    }
    EXPECT_EQ(TRecoveryStore(state.path()).OfferedCount(), 0);
    EXPECT_FALSE(QFile::exists(dead + ".lock"));
    EXPECT_FALSE(QFile::exists(dead + ".Ab12Cd"));
    EXPECT_TRUE(QFile::exists(held + ".Xy34Zw"));  // its write may be under way
    EXPECT_FALSE(QFile::exists(cut));
    EXPECT_TRUE(QFile::exists(writing));
    EXPECT_TRUE(QFile::exists(held + ".lock"));
}

// Levels left by an editor that goes on (New Level, Open): it offers them itself.
TEST(RecoveryStore, KeepsTwentyLevelsTheOldestGoFirstAndAHeldOneStays) {
    QTemporaryDir state;
    TReports reports;
    TRecoveryStore store(state.path());
    TRecoveryWriter held(state.path(), reports.Report());
    held.Write(NarrowedLevel());
    held.Wait();
    TRecoveryWriter writer(state.path(), reports.Report());
    QStringList written;
    for (int level = 0; level < MaxRecoveryCopies + 5; ++level) {
        TRecoveryLevel copy = NarrowedLevel();
        copy.Width = 20 + level;
        writer.Write(copy);
        writer.Wait();
        written << writer.CurrentCopy();
        writer.Release(true);
        writer.Wait();
    }
    const QStringList files = QDir(state.path()).entryList({"*.lodeforge-recovery"}, QDir::Files);
    EXPECT_EQ(files.size(), MaxRecoveryCopies);
    EXPECT_TRUE(QFile::exists(held.CurrentCopy()));
    EXPECT_TRUE(QFile::exists(written.back()));
    EXPECT_FALSE(QFile::exists(written.front()));
    // Newest first.
    const std::vector<TRecoveryCopy> offered = store.Offered();
    ASSERT_EQ(offered.size(), std::size_t(MaxRecoveryCopies - 1));
    EXPECT_EQ(offered.front().Width, 20 + MaxRecoveryCopies + 4);
}

// Twenty levels are promised, whatever number of copies came before: none goes below twenty
// and none past it stays, the oldest going first.
TEST(RecoveryStore, TwentyCopiesStayAroundTheLimit) {
    EXPECT_EQ(MaxRecoveryCopies, 20);
    for (const int count : {19, 20, 21, 22, 25}) {
        SCOPED_TRACE(count);
        QTemporaryDir state;
        TReports reports;
        TRecoveryWriter writer(state.path(), reports.Report());
        QStringList written;
        for (int level = 0; level < count; ++level) {
            TRecoveryLevel copy = NarrowedLevel();
            copy.Width = 20 + level;
            writer.Write(copy);
            writer.Wait();
            written << writer.CurrentCopy();
            writer.Release(true);
            writer.Wait();
        }
        const QStringList files =
            QDir(state.path()).entryList({"*.lodeforge-recovery"}, QDir::Files);
        EXPECT_EQ(files.size(), std::min(count, 20));
        for (int level = 0; level < count; ++level) {
            EXPECT_EQ(QFile::exists(written[level]), level >= count - 20) << level;
        }
    }
}

TEST(RecoveryWriter, AFolderThatCannotBeMadeIsReportedWithItsReason) {
    QTemporaryDir state;
    QFile blocker(state.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TReports reports;
    // The path runs through a regular file, so making the folder fails for root too, which missing
    // write permission would not ensure.
    TRecoveryWriter writer(state.filePath("file/recovery"), reports.Report());
    writer.Write(NarrowedLevel());
    writer.Wait();
    ASSERT_EQ(reports.Seen.size(), 1);
    EXPECT_TRUE(reports.Seen[0].contains("Not a directory")) << reports.Seen[0].toStdString();
}

// The order of writes decides what is pruned, never a date: copies dated 2030 (a clock that ran
// ahead, a restored backup) go before today's. And a copy of an editor that ended stays until a
// start has offered it, however many come after it.
TEST(RecoveryStore, PruningGoesByTheOrderOfWritesAndSparesWhatNoStartOffered) {
    QTemporaryDir state;
    TRecoveryStore store(state.path());
    const QDateTime future = QDateTime::fromString("2030-01-01T00:00:00.000Z", Qt::ISODateWithMs);
    QStringList dated;
    for (int i = 0; i < MaxRecoveryCopies; ++i) {
        const QString path =
            state.filePath(QStringLiteral("20300101-000000-000-1-%1.lodeforge-recovery").arg(i));
        const std::string bytes = RecoveryCopyBytes("/maps/future.txt", 20 + i, 20, Map, future);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        file.setFileTime(future, QFileDevice::FileModificationTime);
        file.close();
        dated << path;
    }
    store.MarkOffered(store.Offered());  // a start offered them
    TReports reports;
    // An editor that ended (its copy let go as Exit lets it go), then a new one at work.
    QString ended;
    {
        TRecoveryWriter writer(state.path(), reports.Report());
        writer.Write(NarrowedLevel());
        writer.Wait();
        ended = writer.CurrentCopy();
    }
    TRecoveryWriter next(state.path(), reports.Report());
    next.Write(NarrowedLevel(Map + "1\r\n"));
    next.Wait();
    const auto copies = [&] {
        return QDir(state.path()).entryList({"*.lodeforge-recovery"}, QDir::Files).size();
    };
    EXPECT_EQ(copies(), MaxRecoveryCopies);
    EXPECT_TRUE(QFile::exists(ended));
    EXPECT_FALSE(QFile::exists(dated[0]));
    // Newest written first; the ended editor's copy before every dated one.
    std::vector<TRecoveryCopy> offered = store.Offered();
    ASSERT_EQ(offered.size(), std::size_t(MaxRecoveryCopies - 1));
    EXPECT_EQ(offered[0].Path, ended);
    EXPECT_EQ(offered[1].Time, future);
    // More editors end without a start between them: nothing they left is pruned.
    QStringList left;
    for (int i = 0; i < 5; ++i) {
        TRecoveryWriter writer(state.path(), reports.Report());
        writer.Write(NarrowedLevel());
        writer.Wait();
        left << writer.CurrentCopy();
    }
    for (const QString& path : dated) {
        QFile::remove(path);  // none dated left to prune
    }
    QStringList more;
    for (int i = 0; i < MaxRecoveryCopies; ++i) {
        TRecoveryWriter writer(state.path(), reports.Report());
        writer.Write(NarrowedLevel());
        writer.Wait();
        more << writer.CurrentCopy();
    }
    next.Write(NarrowedLevel(Map + "2\r\n"));
    next.Wait();
    EXPECT_EQ(copies(), MaxRecoveryCopies + 7);
    // Once a start offered them, the first written go first.
    offered = store.Offered();
    store.MarkOffered(offered);
    next.Write(NarrowedLevel(Map + "3\r\n"));
    next.Wait();
    EXPECT_EQ(copies(), MaxRecoveryCopies);
    EXPECT_FALSE(QFile::exists(ended));
    EXPECT_FALSE(QFile::exists(left[4]));
    EXPECT_FALSE(QFile::exists(more[0]));
    EXPECT_TRUE(QFile::exists(more[1]));
    EXPECT_TRUE(QFile::exists(more.back()));
    EXPECT_EQ(reports.Seen.count(QString()), reports.Seen.size());
}

// Whatever lies in the folder under a copy's name is listed from its first bytes at most and
// read by a map's bound and rule; what cannot be opened is listed with why, and can be
// discarded (a link goes, never its target).
TEST(RecoveryStore, HostileCopiesAreListedAsDamagedWithoutBeingReadAndCanBeDiscarded) {
    QTemporaryDir state;
    const QString whole = state.filePath("20240101-000000-000-1-1.lodeforge-recovery");
    TRecoveryCopy record;
    record.MapFileName = "/maps/whole.txt";
    record.Width = 30;
    record.Height = 25;
    record.Title = "Grotto \xE9";
    record.Thumbnail = std::string("\x89PNG\r\n\x1a\n\0picture", 17);
    record.Time = QDateTime::currentDateTimeUtc();
    record.Sequence = 7;
    const std::string wholeBytes = RecoveryCopyBytes(record, Map);
    const auto write = [&](const QString& name, const std::string& bytes) {
        QFile file(state.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    };
    write(QFileInfo(whole).fileName(), wholeBytes);
    write("cut.lodeforge-recovery", wholeBytes.substr(0, wholeBytes.size() - 3));
    write("notes.lodeforge-recovery", "shopping list\n");
    // A copy of 1 GiB, all but its record a hole: as large as it says, larger than any map.
    write("huge.lodeforge-recovery",
          RecoveryCopyBytes("/maps/huge.txt", 30, 25, "", record.Time).substr(0, 90));
    ASSERT_EQ(::truncate(QFile::encodeName(state.filePath("huge.lodeforge-recovery")).constData(),
                         off_t{1} << 30),
              0);
    ASSERT_EQ(::symlink("/dev/zero",
                        QFile::encodeName(state.filePath("zero.lodeforge-recovery")).constData()),
              0);
    ASSERT_EQ(
        ::mkfifo(QFile::encodeName(state.filePath("fifo.lodeforge-recovery")).constData(), 0600),
        0);
    ASSERT_TRUE(QDir(state.path()).mkdir("folder.lodeforge-recovery"));

    TRecoveryStore store(state.path());
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const std::vector<TRecoveryCopy> offered = store.Offered();
    ASSERT_EQ(offered.size(), 7u);
    EXPECT_EQ(store.OfferedCount(), 7);  // counted as listed
    EXPECT_EQ(offered[0].Path, whole);
    EXPECT_EQ(offered[0].Damage, QString());
    EXPECT_EQ(offered[0].Title, record.Title);
    EXPECT_EQ(offered[0].Thumbnail, record.Thumbnail);
    EXPECT_EQ(offered[0].MapSize, static_cast<std::int64_t>(Map.size()));
    EXPECT_EQ(offered[0].Sequence, 7u);
    EXPECT_EQ(store.Read(whole).MapBytes, Map);
    const std::map<QString, QString> damage{
        {"cut", "it is not whole"},           {"notes", "it is no recovery copy of this editor"},
        {"huge", "It is larger than 32 MiB"}, {"zero", "It is a device, not a file"},
        {"fifo", "It is a pipe, not a file"}, {"folder", "It is a folder"},
    };
    for (std::size_t i = 1; i < offered.size(); ++i) {
        const QString name = QFileInfo(offered[i].Path).completeBaseName();
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(damage.count(name));
        EXPECT_TRUE(offered[i].Damage.startsWith(damage.at(name)))
            << offered[i].Damage.toStdString();
        EXPECT_THROW(store.Read(offered[i].Path), std::runtime_error);
    }
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024);  // KiB: nothing read whole
    for (std::size_t i = 1; i < offered.size(); ++i) {
        store.Discard(offered[i].Path);
    }
    EXPECT_EQ(store.OfferedCount(), 1);
    struct stat zero {};
    EXPECT_EQ(::stat("/dev/zero", &zero), 0);
    EXPECT_TRUE(S_ISCHR(zero.st_mode));
}

// Where the lock's bytes cannot be written (a full disk alike: here a file size limit, which
// holds for root too), the reason is the system's, not "its lock cannot be taken".
TEST(RecoveryWriter, ALockThatCannotBeWrittenIsReportedWithTheSystemsReason) {
    QTemporaryDir state;
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 4;
        setrlimit(RLIMIT_FSIZE, &limit);
        QString seen;
        {
            TRecoveryWriter writer(state.path(),
                                   [&seen](const QString& failure) { seen = failure; });
            writer.Write(NarrowedLevel());
            writer.Wait();
        }
        const QByteArray text = seen.toUtf8();
        (void)!::write(pipe[1], text.constData(), static_cast<std::size_t>(text.size()));
        _exit(0);
    }
    ::close(pipe[1]);
    std::string seen;
    char buffer[512];
    ssize_t got = 0;
    while ((got = ::read(pipe[0], buffer, sizeof buffer)) > 0) {
        seen.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipe[0]);
    waitpid(child, nullptr, 0);
    EXPECT_NE(seen.find("File too large"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("its lock cannot be taken"), std::string::npos) << seen;
}

}  // namespace
}  // namespace lodeforge
