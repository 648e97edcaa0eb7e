/*
 * Checks recovery copies, from their bytes up to the folder that holds them. A level goes through
 * TRecoveryWriter, which puts it in a copy and holds that copy by a lock; TRecoveryStore then
 * lists, reads or discards what lies in the folder. The two meet only in that folder, so the lock
 * decides what is offered. Wait comes before an effect is checked, save where the destructor is
 * the subject.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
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

TEST(RecoveryStore, KeepsTwentyLevelsTheOldestGoFirstAndAHeldOneStays) {
    QTemporaryDir state;
    TReports reports;
    TRecoveryStore store(state.path());
    // Written first, this copy is the oldest, so only being held keeps it from going first.
    TRecoveryWriter held(state.path(), reports.Report());
    held.Write(NarrowedLevel());
    held.Wait();
    TRecoveryWriter writer(state.path(), reports.Report());
    QStringList written;
    for (int level = 0; level < MaxRecoveryCopies + 5; ++level) {
        TRecoveryLevel copy = NarrowedLevel();
        // The width marks the order of writing. If MaxRecoveryCopies is 20, the loop writes widths
        // 20 to 44; with the held copy that makes 26, of which 20 stay: the held one and 19
        // offered, the newest with width 44.
        copy.Width = 20 + level;
        writer.Write(copy);
        writer.Wait();
        written << writer.CurrentCopy();
        // Letting go makes the next Write start a new copy instead of writing over this one.
        writer.Release();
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

}  // namespace
}  // namespace lodeforge
