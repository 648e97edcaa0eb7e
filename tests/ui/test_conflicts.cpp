// A level git holds unmerged, opened in the editor: its conflicts come from git's three versions,
// the grid outlines them, the status bar counts them, and View > Conflicts walks and resolves
// them, each resolution a change in the history.
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "EditorTestSupport.h"
#include "TestPictures.h"
#include "document/Palette.h"
#include "ui/ConflictsWindow.h"
#include "widgets/ImageListBox.h"
#include "widgets/LabeledEdit.h"

using namespace lodeforge;
using namespace lodeforge::testkit;

namespace {

// A 20 x 20 level's map file with the cells given as (column, row, map character).
QByteArray Level(const QByteArray& title, const QList<std::tuple<int, int, char>>& cells) {
    QList<QByteArray> rows(20, QByteArray(20, ' '));
    for (const auto& [column, row, c] : cells) {
        rows[row][column] = c;
    }
    QByteArray bytes = title + "\r\nterrain 1\r\nbackground 1\r\nwater clear\r\n";
    for (const QByteArray& row : rows) {
        bytes += row + "\r\n";
    }
    return bytes;
}

// git run in `folder`, `input` on its standard input; its output, or a failed test.
QByteArray Git(const QString& folder, const QStringList& arguments, const QByteArray& input = {}) {
    QProcess git;
    git.setWorkingDirectory(folder);
    git.start(QStringLiteral("git"), arguments);
    git.write(input);
    git.closeWriteChannel();
    if (!git.waitForFinished(60000) || git.exitCode() != 0) {
        qWarning() << "git" << arguments << git.readAllStandardError();
        return {};
    }
    return git.readAllStandardOutput();
}

QPoint CellPixel(const TBrineholdEditor& editor, int col, int row, int x, int y) {
    const QRect cell = editor.dgLevel->CellRect(col, row);
    return cell.topLeft() + QPoint(x, y);
}

}  // namespace

class ConflictsTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("git")).isEmpty(),
                 "the test needs git (./dev installs it)");
        qputenv("HOME", home.path().toLocal8Bit());
        qputenv("GIT_CONFIG_NOSYSTEM", "1");
        qputenv("GIT_AUTHOR_NAME", "Designer");
        qputenv("GIT_AUTHOR_EMAIL", "designer@example.invalid");
        qputenv("GIT_COMMITTER_NAME", "Designer");
        qputenv("GIT_COMMITTER_EMAIL", "designer@example.invalid");
    }

    // git's index holds base, ours and theirs of levels/cave.txt, as a merge that stopped at its
    // conflicts leaves them, and the file holds ours at each conflict.
    void conflictsAreListedOutlinedAndResolved() {
        const QString folder = repository.path();
        QVERIFY(QDir(folder).mkpath(QStringLiteral("levels")));
        const QString path = repository.filePath(QStringLiteral("levels/cave.txt"));
        const QByteArray base = Level("T", {});
        const QByteArray ours =
            Level("Ours", {{2, 3, 'b'}, {3, 3, 'b'}, {4, 3, 'b'}, {10, 10, 'x'}});
        const QByteArray theirs =
            Level("Theirs", {{2, 3, 'K'}, {3, 3, 'K'}, {4, 3, 'K'}, {10, 10, 'D'}});
        Git(folder, {"init", "-q", "-b", "main"});
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(base);
        file.close();
        Git(folder, {"add", "."});
        Git(folder, {"commit", "-q", "-m", "A cave"});
        QByteArray index = "0 0000000000000000000000000000000000000000\tlevels/cave.txt\n";
        int stage = 1;
        for (const QByteArray& version : {base, ours, theirs}) {
            const QByteArray hash =
                Git(folder, {"hash-object", "-w", "--stdin"}, version).trimmed();
            QVERIFY(!hash.isEmpty());
            index += "100644 " + hash + " " + QByteArray::number(stage++) + "\tlevels/cave.txt\n";
        }
        Git(folder, {"update-index", "--index-info"}, index);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ours);
        file.close();
        QVERIFY(Git(folder, {"ls-files", "-u"}).contains("levels/cave.txt"));

        const std::unique_ptr<TBrineholdEditor> editor = StartEditor();
        ExpectNoError([&] { editor->LoadMap(path); });
        QCOMPARE(editor->stConflicts->text(), QStringLiteral("3 unresolved conflicts"));
        QVERIFY(editor->stConflicts->isVisible());
        QVERIFY2(editor->stNotice->text().startsWith(
                     QStringLiteral("git holds this level unmerged: 3 unresolved conflicts")),
                 qPrintable(editor->stNotice->text()));

        // The conflicting cells are outlined in a colour of their own; the level's own tiles,
        // and the cells around, are not.
        editor->lbTiles->setFocus();
        QImage grid = editor->dgLevel->viewport()->grab().toImage();
        KeepTestPicture(grid, QStringLiteral("conflicts-outlined"));
        const QRgb mark = TDrawGrid::MarkOutlineColour().rgb();
        QCOMPARE(grid.pixel(CellPixel(*editor, 2, 3, 0, 16)), mark);
        QCOMPARE(grid.pixel(CellPixel(*editor, 3, 3, 16, 0)), mark);
        QCOMPARE(grid.pixel(CellPixel(*editor, 10, 10, 31, 16)), mark);
        QVERIFY(grid.pixel(CellPixel(*editor, 3, 5, 0, 16)) != mark);
        QVERIFY(grid.pixel(CellPixel(*editor, 3, 3, 16, 16)) != mark);  // the crate shows

        // View > Conflicts lists each with base, ours and theirs.
        editor->miConflicts->trigger();
        TfrmConflicts* window = editor->frmConflicts;
        QVERIFY(window != nullptr && window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Conflicts"));
        QStringList rows;
        for (int i = 0; i < window->lvConflicts->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = window->lvConflicts->topLevelItem(i);
            rows << QStringList{row->text(0), row->text(1), row->text(2), row->text(3)}.join('|');
        }
        QCOMPARE(rows, (QStringList{"Header title|\"T\"|\"Ours\"|\"Theirs\"",
                                    "Column 2-4, Row 3 (3 cells)|empty|Wooden Crate|Steel Crate",
                                    "Column 10, Row 10|empty|Terrain|Door"}));
        KeepTestPicture(window->grab().toImage(), QStringLiteral("conflicts-window"));

        // F8 steps to the next conflict from the main window, selecting its cells.
        editor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(editor.get()));
        Press(*editor, Qt::Key_F8);
        Press(*editor, Qt::Key_F8);
        QCOMPARE(window->Chosen(), 1);
        QCOMPARE(editor->dgLevel->Selection(), (TGridRect{2, 3, 4, 3}));
        Press(*editor, Qt::Key_F8, Qt::ShiftModifier);
        QCOMPARE(window->Chosen(), 0);
        Press(*editor, Qt::Key_F8);

        // Take Theirs at the chosen conflict: its cells change, as one change in the history.
        QVERIFY(window->btnTakeTheirs->isEnabled());
        QTest::mouseClick(window->btnTakeTheirs, Qt::LeftButton);
        for (int column = 2; column <= 4; ++column) {
            QCOMPARE(editor->Level()[column][3], TCell(tile::SteelCrate));
        }
        QCOMPARE(editor->stConflicts->text(), QStringLiteral("2 unresolved conflicts"));
        QCOMPARE(window->lvConflicts->topLevelItem(1)->text(4), QStringLiteral("theirs"));
        QVERIFY(!window->btnTakeTheirs->isEnabled());  // taken already
        grid = editor->dgLevel->viewport()->grab().toImage();
        QVERIFY(grid.pixel(CellPixel(*editor, 2, 3, 0, 16)) != mark);
        editor->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(editor.get()));
        Press(*editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor->Level()[3][3], TCell(tile::WoodenCrate));
        Press(*editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(editor->Level()[3][3], TCell(tile::SteelCrate));

        // Take All Ours: the title and the cell keep ours; nothing is left unresolved.
        QTest::mouseClick(window->btnTakeAllOurs, Qt::LeftButton);
        QCOMPARE(editor->leTitle->text(), QStringLiteral("Ours"));
        QCOMPARE(editor->Level()[10][10], TCell(tile::Terrain));
        QVERIFY(!editor->stConflicts->isVisible());
        QVERIFY(!window->btnTakeAllTheirs->isEnabled());
        QVERIFY(editor->dgLevel->MarkedCells().empty());

        // Another level has no conflicts of its own.
        Press(*editor, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(window->lvConflicts->topLevelItemCount(), 0);
    }

    // Take All Theirs takes the header line too.
    void takeAllTheirs() {
        const std::unique_ptr<TBrineholdEditor> editor = StartEditor();
        ExpectNoError(
            [&] { editor->LoadMap(repository.filePath(QStringLiteral("levels/cave.txt"))); });
        editor->miConflicts->trigger();
        QTest::mouseClick(editor->frmConflicts->btnTakeAllTheirs, Qt::LeftButton);
        QCOMPARE(editor->leTitle->text(), QStringLiteral("Theirs"));
        QCOMPARE(editor->Level()[10][10], TCell(PositionOfDoor()));
        QCOMPARE(editor->Level()[2][3], TCell(tile::SteelCrate));
        QVERIFY(!editor->stConflicts->isVisible());
    }

  private:
    static int PositionOfDoor() {
        for (int position = 0; position < PaletteSize; ++position) {
            if (Palette[static_cast<std::size_t>(position)].Text == "Door") {
                return position;
            }
        }
        return -1;
    }

    TPrivateStateHome stateHome;
    QTemporaryDir home;
    QTemporaryDir repository;
};

QTEST_MAIN(ConflictsTest)
#include "test_conflicts.moc"
