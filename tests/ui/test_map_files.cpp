// Open and Save through the window: the bytes written, what a file sets in the editor, and
// every way a file can be refused.
#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <thread>

#include "EditorTestSupport.h"
#include "widgets/ImageListBox.h"
#include "widgets/LabeledEdit.h"
#include "widgets/SpinEdit.h"

using namespace lodeforge;
using namespace lodeforge::testkit;

namespace {

constexpr uid_t NobodyId = 65534;

// While alive, the files this thread opens are checked with an ordinary user's permissions, so
// the failures below bind whoever runs the tests. Root is checked as the user "nobody": a file
// system user id other than 0 drops root's override of file permissions. Any other user is
// checked as itself, where permissions bind already.
class FilesAsUser {
  public:
    FilesAsUser() {
        if (geteuid() == 0) {
            setfsgid(NobodyId);
            setfsuid(NobodyId);
        }
    }
    ~FilesAsUser() {
        setfsuid(geteuid());
        setfsgid(getegid());
    }
    FilesAsUser(const FilesAsUser&) = delete;
    FilesAsUser& operator=(const FilesAsUser&) = delete;

    // Whether file permissions bind on this thread now: its file system user is not root.
    // (An invalid id changes nothing and answers the current one.)
    static bool PermissionsBind() { return setfsuid(static_cast<uid_t>(-1)) != 0; }
};

// Gives the paths to "nobody" when root, so FilesAsUser reaches them as their owner.
void OwnAsUser(const QStringList& paths) {
    if (geteuid() != 0) {
        return;
    }
    for (const QString& path : paths) {
        QVERIFY(chown(QFile::encodeName(path).constData(), NobodyId, NobodyId) == 0);
    }
}

// A folder "synced" in `parent` holding map.txt ("old bytes"), given to the user of
// FilesAsUser, that takes no new files (as a synced or shared folder may refuse them) while
// alive.
class FolderTakingNoNewFiles {
  public:
    explicit FolderTakingNoNewFiles(const QString& parent)
        : Path(parent + QStringLiteral("/synced")), Map(Path + QStringLiteral("/map.txt")) {
        QDir(parent).mkdir(QStringLiteral("synced"));
        WriteAll(Map, "old bytes");
        OwnAsUser({parent, Path, Map});
        Ready = QFile::setPermissions(Path, QFileDevice::ReadOwner | QFileDevice::ExeOwner) &&
                RefusesNewFiles();
    }
    ~FolderTakingNoNewFiles() {
        QFile::setPermissions(
            Path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    const QString Path;
    const QString Map;
    bool Ready = false;  // and the folder does refuse a new file to the user of FilesAsUser

  private:
    bool RefusesNewFiles() const {
        const FilesAsUser user;
        QFile probe(Path + QStringLiteral("/probe"));
        if (!FilesAsUser::PermissionsBind() || probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            return false;
        }
        return true;
    }
};

// While alive, no file may grow past `bytes`. The editor's application ignores SIGXFSZ, so a
// write past the limit fails with EFBIG instead of ending the process (and this test with it).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit old_{};
};

const QByteArray Header = "Cave\r\nterrain 2\r\nbackground 1\r\nwater murky\r\n";

}  // namespace

class MapFilesTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        editor = StartEditor();
        folder = std::make_unique<QTemporaryDir>();
        dialogRuns = 0;
        editor->RunFileDialog = [this](QFileDialog&) -> std::optional<QString> {
            ++dialogRuns;
            return chosen;
        };
    }
    void cleanup() {
        editor.reset();
        folder.reset();
    }

    void aFreshLevelSavesAs1720Bytes() {
        chosen = Path("fresh.txt");
        Press(*editor, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(dialogRuns, 1);
        QByteArray expected = "\r\nterrain 1\r\nbackground 1\r\nwater clear\r\n";
        for (int row = 0; row < 40; ++row) {
            expected += QByteArray(40, ' ') + "\r\n";
        }
        QCOMPARE(ReadAll(*chosen).size(), 1720);
        QCOMPARE(ReadAll(*chosen), expected);
        QCOMPARE(editor->FileName(), *chosen);
    }

    void saveRemembersTheNameUntilANewLevel() {
        chosen = Path("fresh.txt");
        Press(*editor, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(dialogRuns, 1);
        Press(*editor, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(dialogRuns, 1);  // the second Save asks nothing
        chosen.reset();
        Press(*editor, Qt::Key_N, Qt::ControlModifier);
        Press(*editor, Qt::Key_S, Qt::ControlModifier);  // asks again, cancelled: nothing
        QCOMPARE(dialogRuns, 2);
        QVERIFY(editor->FileName().isEmpty());
    }

    void everyLineEndReadsTheSame_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("CR LF") << QByteArray(
            "t\r\nterrain 3\r\nbackground 1\r\nwater clear\r\nbb\r\nb\r\n");
        QTest::newRow("LF") << QByteArray("t\nterrain 3\nbackground 1\nwater clear\nbb\nb\n");
        QTest::newRow("CR") << QByteArray("t\rterrain 3\rbackground 1\rwater clear\rbb\rb\r");
        QTest::newRow("no final end")
            << QByteArray("t\nterrain 3\nbackground 1\nwater clear\nbb\nb");
    }
    void everyLineEndReadsTheSame() {
        QFETCH(QByteArray, bytes);
        WriteAll(Path("ends.txt"), bytes);
        OpenFile(Path("ends.txt"));
        QCOMPARE(editor->leTitle->text(), QStringLiteral("t"));
        QCOMPARE(editor->cbTerrainType->currentIndex(), 2);
        QCOMPARE(editor->seWidth->Text(), QStringLiteral("20"));
        QCOMPARE(editor->seHeight->Text(), QStringLiteral("20"));
        QCOMPARE(VisibleRows(*editor)[0], "bb" + QString(18, u'.'));
        QCOMPARE(VisibleRows(*editor)[1], "b" + QString(19, u'.'));
        QCOMPARE(VisibleRows(*editor)[2], QString(20, u'.'));
        QCOMPARE(editor->FileName(), Path("ends.txt"));
    }

    void theTerrainLineSetsTheChooserOrIsIgnored_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("terrain");
        QTest::newRow("3") << QByteArray("terrain 3") << 2;
        QTest::newRow("two spaces") << QByteArray("terrain  3") << 2;
        QTest::newRow("lone digit") << QByteArray("3") << 2;
        QTest::newRow("space after") << QByteArray("terrain 3 ") << 1;
        QTest::newRow("key word alone") << QByteArray("terrain") << 1;
        QTest::newRow("7") << QByteArray("terrain 7") << -1;
        QTest::newRow("0") << QByteArray("terrain 0") << -1;
        QTest::newRow("huge") << QByteArray("terrain -2147483648") << -1;
    }
    void theTerrainLineSetsTheChooserOrIsIgnored() {
        QFETCH(QByteArray, line);
        QFETCH(int, terrain);
        editor->cbTerrainType->setCurrentIndex(1);
        WriteAll(Path("terrain.txt"), "t\n" + line + "\nbackground 1\nwater clear\nx\n");
        ExpectNoError([&] { OpenFile(Path("terrain.txt")); });
        QCOMPARE(editor->cbTerrainType->currentIndex(), terrain);
        QCOMPARE(editor->LevelProperties().Terrain, terrain);
        if (terrain >= 0 && terrain != 1) {
            // The terrain tile shows the chosen terrain.
            QCOMPARE(editor->ilTiles.Render(0, TDrawingStyle::Normal),
                     editor->ilTerrain.Render(terrain, TDrawingStyle::Normal));
        }
    }

    void theSizeComesFromTheFirstMapLineAndTheFieldsClampIt_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("fieldWidth");
        QTest::addColumn<int>("fieldHeight");
        QTest::newRow("30 x 25") << 30 << 25 << 30 << 25;
        QTest::newRow("15 x 10") << 15 << 10 << 20 << 20;
        QTest::newRow("1200 wide") << 1200 << 3 << 1000 << 20;
        QTest::newRow("first line empty") << 0 << 2 << 20 << 20;
    }
    void theSizeComesFromTheFirstMapLineAndTheFieldsClampIt() {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, fieldWidth);
        QFETCH(int, fieldHeight);
        QByteArray bytes = Header + QByteArray(width, 'b') + "\r\n";
        for (int row = 1; row < height; ++row) {
            bytes += QByteArray(30, 'K') + "\r\n";  // longer and shorter than the first
        }
        editor->seWidth->SetValue(20);  // also when the field already shows the clamped value
        WriteAll(Path("size.txt"), bytes);
        OpenFile(Path("size.txt"));
        QCOMPARE(editor->seWidth->Value(), fieldWidth);
        QCOMPARE(editor->seHeight->Value(), fieldHeight);
        QCOMPARE(editor->dgLevel->ColCount(), fieldWidth);
        QCOMPARE(editor->dgLevel->RowCount(), fieldHeight);
        const TLevelGrid& level = editor->Level();
        QCOMPARE(level.ColumnCount(), std::max(width, fieldWidth));
        QCOMPARE(level.StoredHeight(), std::max(height, fieldHeight));
        const int stored = level.ColumnCount();
        if (height > 1) {
            QCOMPARE(level[std::min(29, stored - 1)][1], TCell{2});
            if (stored > 30) {
                QCOMPARE(level[30][1], EmptyCell);
            }
        }
        // A save writes what the fields show.
        editor->SaveMap(Path("size-saved.txt"));
        const QByteArray saved = ReadAll(Path("size-saved.txt"));
        QCOMPARE(saved.size(), Header.size() + fieldHeight * (fieldWidth + 2));
    }

    void titleTerrainBackgroundWaterAndCellsSurviveASaveAndAnOpen() {
        const QByteArray title(
            "\xEF\xBB\xBF"
            "Caf\xE9 of more than twenty characters");
        editor->leTitle->setText(QString::fromLatin1(title));
        editor->cbTerrainType->setCurrentIndex(3);
        editor->cbWaterType->setCurrentIndex(2);
        SelectCells(*editor, 0, 0, 2, 0);
        DoubleClickTile(*editor, tile::Treasure);
        ExpectNoError([&] { editor->SaveMap(Path("round.txt")); });
        QVERIFY(ReadAll(Path("round.txt"))
                    .startsWith(title + "\r\nterrain 4\r\nbackground 1\r\nwater dark\r\n+++ "));
        Press(*editor, Qt::Key_N, Qt::ControlModifier);
        ExpectNoError([&] { OpenFile(Path("round.txt")); });
        QCOMPARE(editor->leTitle->text().toLatin1(), title);
        QCOMPARE(editor->cbTerrainType->currentIndex(), 3);
        QCOMPARE(editor->cbWaterType->currentText(), QStringLiteral("Dark"));
        QCOMPARE(VisibleRows(*editor)[0].left(4), QStringLiteral("+++."));
        editor->SaveMap(Path("round2.txt"));
        QCOMPARE(ReadAll(Path("round2.txt")), ReadAll(Path("round.txt")));
    }

    void aWaterLineNamingNoTypeLeavesTheChooser() {
        editor->cbWaterType->setCurrentIndex(1);
        WriteAll(Path("water.txt"), "t\nterrain 1\nbackground 1\nwater deep\nb\n");
        OpenFile(Path("water.txt"));
        QCOMPARE(editor->cbWaterType->currentText(), QStringLiteral("Murky"));
        WriteAll(Path("water.txt"), "t\nterrain 1\nbackground 1\nWATER Clear\nb\n");
        OpenFile(Path("water.txt"));
        QCOMPARE(editor->cbWaterType->currentText(), QStringLiteral("Clear"));
    }

    // Undo right after an Open must not bring back cells of the level before it.
    void openingTakesTheSnapshotOfTheLoadedLevelAndKeepsTheBlock_data() {
        QTest::addColumn<QByteArray>("map");
        QTest::newRow("same size") << Header + QByteArray(40, 'b') + "\r\n" + QByteArray(40, 'K');
        QTest::newRow("narrower") << Header + QByteArray(25, 'b') + "\r\n" + QByteArray(25, 'K');
        QTest::newRow("wider") << Header + QByteArray(60, 'b') + "\r\n" + QByteArray(60, 'K');
        // Padded by the fields to 20 by 20 after it is read: the snapshot grows with it.
        QTest::newRow("under 20") << Header + QByteArray(10, 'b') + "\r\n" + QByteArray(10, 'K');
    }
    void openingTakesTheSnapshotOfTheLoadedLevelAndKeepsTheBlock() {
        QFETCH(QByteArray, map);
        SelectCells(*editor, 0, 0, 3, 3);
        DoubleClickTile(*editor, 2);
        Press(*editor, Qt::Key_C, Qt::ControlModifier);
        Press(*editor, Qt::Key_Z, Qt::ControlModifier);  // Redo is now the one enabled
        WriteAll(Path("m.txt"), map);
        OpenFile(Path("m.txt"));
        QVERIFY(editor->miUndo->isEnabled());
        QVERIFY(!editor->miRedo->isEnabled());
        QVERIFY(editor->miPaste->isEnabled());
        const TLevelGrid opened = editor->Level();
        QCOMPARE(editor->UndoLevel(), opened);
        Press(*editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor->Level(), opened);
        QVERIFY(editor->miRedo->isEnabled());
        // A save writes the opened map, not a mixture with the level before.
        Press(*editor, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(VisibleRows(*editor), VisibleRowsInFreshEditor(Path("m.txt")));
        QCOMPARE(VisibleRows(*editor)[0].left(4), QStringLiteral("bbbb"));
        // The block copied before the Open still pastes.
        SelectCells(*editor, 5, 5, 5, 5);
        Press(*editor, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(editor->Level()[5][5], TCell{2});
    }

    void aSelectionReachingPastTheLoadedLevelCollapsesOntoIt() {
        editor->seWidth->SetValue(84);
        editor->dgLevel->SetSelection({0, 0, 4, 0});
        Press(*editor, Qt::Key_C, Qt::ControlModifier);
        editor->seWidth->SetValue(44);
        editor->dgLevel->SetSelection({43, 0, 43, 0});
        Press(*editor, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(editor->dgLevel->Selection(), (TGridRect{43, 0, 47, 0}));
        // A map as wide as the field already shows: no count change, no collapse by it.
        WriteAll(Path("44.txt"), Header + QByteArray(44, 'b') + "\r\n");
        OpenFile(Path("44.txt"));
        QCOMPARE(editor->Level().ColumnCount(), 44);
        QCOMPARE(editor->dgLevel->Selection(), (TGridRect{43, 0, 43, 0}));
        Press(*editor, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(editor->ClipBlock(), TLevelGrid(1, 1, 1));
    }

    // Each refusal leaves the editor exactly as it was, and it still edits and saves.
    void aFileThatCannotBeTakenChangesNothing_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QByteArray("")
                               << "It has 0 lines, but a map needs four header lines and at least "
                                  "one map line.";
        QTest::newRow("four lines") << QByteArray("New\nterrain 3\nbackground 1\nwater dark\n")
                                    << "It has 4 lines, but a map needs four header lines and at "
                                       "least one map line.";
        QTest::newRow("too wide") << Header + QByteArray(65536, 'b')
                                  << "Its level of 65536 by 1 cells is too large: the editor takes "
                                     "at most 65535 columns, 65535 rows and 16777216 cells.";
    }
    void aFileThatCannotBeTakenChangesNothing() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        const QString saved = Path("mine.txt");
        PrepareEditedLevel(saved);
        WriteAll(Path("bad.txt"), bytes);
        const TLevelGrid level = editor->Level();
        const QString shown = ErrorShownBy([&] { OpenFile(Path("bad.txt")); });
        // The file did open: the editor cannot use what it holds.
        QCOMPARE(shown, "Cannot use file \"" + Path("bad.txt") + "\". " + message);
        QCOMPARE(editor->Level(), level);
        QCOMPARE(editor->leTitle->text(), QStringLiteral("Mine"));
        QCOMPARE(editor->cbTerrainType->currentIndex(), 1);
        QCOMPARE(editor->FileName(), saved);
        ExpectStillEditsAndSaves(saved);
    }

    void aMissingFileCannotBeOpened() {
        const QString saved = Path("mine.txt");
        PrepareEditedLevel(saved);
        const QString shown = ErrorShownBy([&] { OpenFile(Path("missing.txt")); });
        QCOMPARE(shown,
                 "Cannot open file \"" + Path("missing.txt") + "\". No such file or directory.");
        QCOMPARE(editor->FileName(), saved);
        ExpectStillEditsAndSaves(saved);
    }

    // Every way a save can fail keeps the old file byte for byte, leaves nothing beside it and
    // keeps the current name. Each binds as root too: permissions are checked as the user
    // "nobody" there (FilesAsUser), and a size limit stops a write whoever runs it.
    void aFailedSaveKeepsTheOldFileAndTheName_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("reason");
        QTest::newRow("cannot open") << "locked"
                                     << "Permission denied.";
        QTest::newRow("write fails midway") << "size limit"
                                            << "File too large.";
        QTest::newRow("commit fails") << "small size limit"
                                      << "File too large.";
    }
    void aFailedSaveKeepsTheOldFileAndTheName() {
        QFETCH(QString, failure);
        QFETCH(QString, reason);
        const QString maps = Path("maps");
        QVERIFY(QDir(folder->path()).mkdir("maps"));
        const QString map = maps + "/map.txt";
        const QByteArray old = "old bytes\r\n" + QByteArray(5000, 'b');
        WriteAll(map, old);
        editor->SaveMap(map);  // the current name
        WriteAll(map, old);
        if (failure == "size limit") {
            editor->seWidth->SetValue(1000);  // past the file's write buffer: write() fails
            editor->seHeight->SetValue(1000);
        }
        OwnAsUser({folder->path(), maps, map});
        QString shown;
        if (failure == "locked") {
            QVERIFY(QFile::setPermissions(map, QFileDevice::ReadOwner));
            QVERIFY(QFile::setPermissions(maps, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            const FilesAsUser user;
            QVERIFY(FilesAsUser::PermissionsBind());
            shown = ErrorShownBy([&] { Press(*editor, Qt::Key_S, Qt::ControlModifier); });
        } else {
            const FileSizeLimit limit(100);
            shown = ErrorShownBy([&] { Press(*editor, Qt::Key_S, Qt::ControlModifier); });
        }
        QFile::setPermissions(
            maps, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(shown, "Cannot create file \"" + map + "\". " + reason);
        QCOMPARE(ReadAll(map), old);
        QCOMPARE(QDir(maps).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
                 QStringList{"map.txt"});
        QCOMPARE(editor->FileName(), map);
    }

    void aSaveIntoAFolderThatTakesNoNewFilesWritesTheFileInPlace() {
        const FolderTakingNoNewFiles synced(folder->path());
        QVERIFY(synced.Ready);
        const QString& map = synced.Map;
        // The old bytes are handed on to be kept before any of them is written over, so that
        // a kill midway leaves the old map whole in one place or the other.
        QStringList kept;
        editor->BackUpOldFile = [&](const TOldFile& old) {
            kept << QString::fromStdString(old.Path + "|" + std::string(old.Bytes) + "|" +
                                           (old.InPlace ? "in place" : "replaced") + "|") +
                        ReadAll(map);
        };
        {
            const FilesAsUser user;
            ExpectNoError([&] { editor->SaveMap(map); });
        }
        QCOMPARE(ReadAll(map).size(), 1720);
        QCOMPARE(editor->FileName(), map);
        QCOMPARE(kept, QStringList{map + "|old bytes|in place|old bytes"});

        // A store that cannot keep them stops the save before the file is touched.
        editor->BackUpOldFile = [](const TOldFile&) {
            throw std::runtime_error("Disk quota exceeded");
        };
        WriteAll(map, "old bytes");
        QString shown;
        {
            const FilesAsUser user;
            shown = ErrorShownBy([&] { Press(*editor, Qt::Key_S, Qt::ControlModifier); });
        }
        QCOMPARE(shown, "Cannot create file \"" + map +
                            "\". The old map could not be kept: Disk quota exceeded.");
        QCOMPARE(ReadAll(map), QByteArray("old bytes"));
    }

    // Written in place, the old file has no copy beside it: a failed write puts its bytes back.
    void aFailedWriteInPlacePutsTheOldBytesBack() {
        const FolderTakingNoNewFiles synced(folder->path());
        QVERIFY(synced.Ready);
        const QString& map = synced.Map;
        QString shown;
        {
            const FilesAsUser user;
            const FileSizeLimit limit(100);
            shown = ErrorShownBy([&] { RunCommand([&] { editor->SaveMap(map); }); });
        }
        QCOMPARE(shown, "Cannot create file \"" + map + "\". File too large.");
        QCOMPARE(ReadAll(map), QByteArray("old bytes"));
        QCOMPARE(
            QDir(synced.Path).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
            QStringList{"map.txt"});
        QVERIFY(editor->FileName().isEmpty());
    }

    void aSaveThroughASymbolicLinkReplacesItsTargetAndKeepsPermissions() {
        const QString target = Path("target.txt");
        const QString link = Path("link.txt");
        WriteAll(target, "old");
        QFile::setPermissions(
            target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
        QVERIFY(QFile::link(target, link));
        ExpectNoError([&] { editor->SaveMap(link); });
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(ReadAll(target).size(), 1720);
        QCOMPARE(QFile::permissions(target) & 0x7777,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                     QFileDevice::ReadUser | QFileDevice::WriteUser);
    }

    // Save and Save As onto what is not a regular file: a device or a pipe is written into as
    // "cat > NAME" does, never replaced (as root, the editor used to turn /dev/null into a map
    // file), a pipe no program reads from fails at once, a folder is refused.
    void saveWritesIntoDevicesAndPipesAndNeverReplacesThem_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("shown");  // the error box's text after the name; empty: none
        QTest::newRow("/dev/null") << "/dev/null" << QString();
        QTest::newRow("/dev/full") << "/dev/full"
                                   << "No space left on device.";
        QTest::newRow("a pipe without a reader") << "pipe"
                                                 << "It is a pipe that no program is reading from.";
        QTest::newRow("a folder") << "levels"
                                  << "It is a folder.";
    }
    void saveWritesIntoDevicesAndPipesAndNeverReplacesThem() {
        QFETCH(QString, target);
        QFETCH(QString, shown);
        const QString path = target.startsWith('/') ? target : Path(target);
        if (target == "pipe") {
            QCOMPARE(::mkfifo(qPrintable(path), 0600), 0);
        } else if (target == "levels") {
            QVERIFY(QDir(folder->path()).mkdir(target));
        }
        struct stat before {};
        QCOMPARE(::stat(qPrintable(path), &before), 0);
        chosen = path;
        const auto saveAs = [&] {
            Press(*editor, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        };
        if (shown.isEmpty()) {
            ExpectNoError(saveAs);
            QCOMPARE(editor->FileName(), path);
        } else {
            QCOMPARE(ErrorShownBy(saveAs), "Cannot create file \"" + path + "\". " + shown);
            QVERIFY(editor->FileName().isEmpty());
        }
        struct stat after {};
        QCOMPARE(::stat(qPrintable(path), &after), 0);
        QCOMPARE(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
        QCOMPARE(after.st_rdev, before.st_rdev);
        QCOMPARE(QDir(folder->path())
                     .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden)
                     .filter(".lodeforge-"),
                 QStringList());
    }

    // A pipe whose reader goes away midway: the save fails with the reason, and the editor
    // (and its level) go on.
    void aSaveIntoAPipeWhoseReaderLeavesFailsAndTheEditorGoesOn() {
        const QString pipe = Path("pipe");
        QCOMPARE(::mkfifo(qPrintable(pipe), 0600), 0);
        const int reader = ::open(qPrintable(pipe), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        editor->seWidth->SetValue(1000);  // a megabyte: more than the pipe holds
        editor->seHeight->SetValue(1000);
        // The reader leaves once the save has begun writing (bytes wait in the pipe), however
        // slowly the save got there.
        std::jthread leaving([reader] {
            int waiting = 0;
            while (::ioctl(reader, FIONREAD, &waiting) == 0 && waiting == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            ::close(reader);
        });
        chosen = pipe;
        const QString shown = ErrorShownBy(
            [&] { Press(*editor, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier); });
        QCOMPARE(shown, "Cannot create file \"" + pipe + "\". Broken pipe.");
        QVERIFY(editor->FileName().isEmpty());
        QCOMPARE(editor->Level().ColumnCount(), 1000);
    }

    void aSaveIntoAMissingFolderReportsWhy() {
        const QString nowhere = Path("no/such/folder/map.txt");
        const QString shown = ErrorShownBy([&] { RunCommand([&] { editor->SaveMap(nowhere); }); });
        QVERIFY2(shown.startsWith("Cannot create file \"" + nowhere + "\". "), qPrintable(shown));
        QVERIFY(shown.size() > QString("Cannot create file \"" + nowhere + "\". ").size() + 3);
        QVERIFY(editor->FileName().isEmpty());
    }

  private:
    QString Path(const QString& name) const { return folder->path() + u'/' + name; }

    static QStringList VisibleRowsInFreshEditor(const QString& path) {
        TBrineholdEditor fresh;
        fresh.LoadMap(path);
        return VisibleRows(fresh);
    }

    void OpenFile(const QString& path) {
        chosen = path;
        Press(*editor, Qt::Key_O, Qt::ControlModifier);
    }

    void PrepareEditedLevel(const QString& path) {
        editor->leTitle->setText(QStringLiteral("Mine"));
        editor->cbTerrainType->setCurrentIndex(1);
        SelectCells(*editor, 0, 0, 1, 1);
        DoubleClickTile(*editor, 1);
        editor->SaveMap(path);
    }

    void ExpectStillEditsAndSaves(const QString& path) {
        SelectCells(*editor, 3, 0, 3, 0);
        DoubleClickTile(*editor, 2);
        ExpectNoError([&] { Press(*editor, Qt::Key_S, Qt::ControlModifier); });
        QVERIFY(
            ReadAll(path).startsWith("Mine\r\nterrain 2\r\nbackground 1\r\nwater clear\r\nbb K"));
    }

    std::unique_ptr<TBrineholdEditor> editor;
    std::unique_ptr<QTemporaryDir> folder;
    std::optional<QString> chosen;
    int dialogRuns = 0;
};

LODEFORGE_WINDOW_TEST_MAIN(MapFilesTest)
#include "test_map_files.moc"
