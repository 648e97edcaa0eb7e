// lodeforge-map against the editor window itself: normalize writes what the editor's Save
// writes after opening the same file, render shows what the grid view shows, and frame prints
// the characters the text map dialog shows.
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <memory>

#include "RunTool.h"
#include "TestStateHome.h"
#include "ui/Editor.h"
#include "ui/ErrorHandler.h"
#include "ui/TextMap.h"
#include "widgets/ImageListBox.h"

using lodeforge::TBrineholdEditor;

namespace {

// A fresh editor window, shown large enough for a 20 x 20 level to be in view whole.
std::unique_ptr<TBrineholdEditor> ShownEditor() {
    auto editor = std::make_unique<TBrineholdEditor>();
    editor->resize(1400, 1100);
    editor->show();
    // QVERIFY returns without a value, so it cannot be used in a function that returns the window;
    // a failed wait is only logged and the caller carries on.
    if (!QTest::qWaitForWindowExposed(editor.get())) {
        qWarning() << "the editor window was not exposed";
    }
    return editor;
}

}  // namespace

// Qt Test runs the private slots in order, and each _data slot fills the table of rows for the
// slot of the same name just before that slot runs.
class TestSameAsEditor : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void normalizeWritesWhatTheEditorSaves_data();
    void normalizeWritesWhatTheEditorSaves();
    void renderShowsWhatTheGridShows_data();
    void renderShowsWhatTheGridShows();
    void renderMaxSizeShowsWhatTheZoomedOutGridShows_data();
    void renderMaxSizeShowsWhatTheZoomedOutGridShows();
    void frameShowsTheCharactersOfTheTextMapDialog_data();
    void frameShowsTheCharactersOfTheTextMapDialog();

  private:
    // One folder serves the whole run, so fixed names such as saved.txt and level.png are
    // overwritten from row to row. wide.txt is written by two tests, which works because the rows
    // of the first have finished before the second rewrites it.
    QTemporaryDir FFolder;
    // Maps written for these tests: the header and size rules the editor applies on opening.
    QString HeaderMap(const QString& name, const QByteArray& bytes) {
        const QString path = FFolder.filePath(name);
        QFile file(path);
        // Opened without QIODevice::Text, so that line endings reach the disk exactly as given;
        // the rows with a lone CR or CR LF depend on it. A failed write returns -1, which differs
        // from the size too.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            qWarning() << "cannot write" << path;
        }
        return path;
    }
};

void TestSameAsEditor::initTestCase() {
    // A failure here makes Qt Test skip the test slots, none of which could write its files.
    QVERIFY(FFolder.isValid());
}

void TestSameAsEditor::normalizeWritesWhatTheEditorSaves_data() {
    QTest::addColumn<QString>("map");
    QTest::newRow("clean") << MapPath("clean.txt");
    QTest::newRow("flawed") << MapPath("flawed.txt");
    QTest::newRow("unreadable and unknown numbers")
        << HeaderMap("numbers.txt", "T\nterrain zz\nbackground 5\nwater MURKY\nab\n");
    // The keywords stand without values, and the two level lines are 3 + 1200 = 1203 and 1300
    // bytes long, the last without a line end.
    QTest::newRow("no numbers, no water, a narrow and a wide line")
        << HeaderMap("wide.txt", "\nterrain\nbackground\nwater\n!G1" + QByteArray(1200, 'b') +
                                     "\n" + QByteArray(1300, '='));
    QTest::newRow("hexadecimal numbers and a lone CR")
        << HeaderMap("hex.txt", "Hex\rterrain $4\rbackground 0x1\rwater Dark\r+~t");
}

void TestSameAsEditor::normalizeWritesWhatTheEditorSaves() {
    QFETCH(QString, map);
    const QString saved = FFolder.filePath("saved.txt");
    const QString normalized = FFolder.filePath("normalized.txt");
    {
        // Saving under another name leaves the input as it was, so normalize reads the same bytes
        // the editor opened.
        TBrineholdEditor editor;
        editor.LoadMap(map);
        editor.SaveMap(saved);
    }
    QCOMPARE(RunTool({"normalize", map, "-o", normalized}).ExitCode, 0);
    const QByteArray expected = FileBytes(saved);
    // Two empty results would compare equal, and the row would pass without having compared a map.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(FileBytes(normalized), expected);
}

void TestSameAsEditor::renderShowsWhatTheGridShows_data() {
    QTest::addColumn<QString>("map");
    QTest::addColumn<int>("terrain");   // 0: the file's
    QTest::addColumn<int>("cellSize");  // render's --cell-size and the grid's zoom
    QTest::newRow("clean") << "clean.txt" << 0 << 32;
    QTest::newRow("clean, terrain 3") << "clean.txt" << 3 << 32;
    QTest::newRow("flawed") << "flawed.txt" << 0 << 32;
    QTest::newRow("clean, a pixel a cell") << "clean.txt" << 0 << 1;
    QTest::newRow("flawed at 12.5 %") << "flawed.txt" << 0 << 4;
}

void TestSameAsEditor::renderShowsWhatTheGridShows() {
    QFETCH(QString, map);
    QFETCH(int, terrain);
    QFETCH(int, cellSize);
    const QString png = FFolder.filePath("level.png");
    // The tool gets the bare file name and the editor MapPath's result, so both must lead to the
    // same fixture.
    QStringList arguments{"render", map, "-o", png, "--cell-size", QString::number(cellSize)};
    if (terrain > 0) {
        arguments << "--terrain" << QString::number(terrain);
    }
    QCOMPARE(RunTool(arguments).ExitCode, 0);
    // QImage's comparison needs equal formats, so both pictures are brought to RGB32, which also
    // leaves alpha out of it.
    const QImage rendered = QImage(png).convertToFormat(QImage::Format_RGB32);

    const std::unique_ptr<TBrineholdEditor> editor = ShownEditor();
    editor->LoadMap(MapPath(map));
    if (terrain > 0) {
        // Terrains count from 1 and the combo box from 0, so terrain 3 is index 2. The handler is
        // called directly, so the test does not rely on the index change reaching it.
        editor->cbTerrainType->setCurrentIndex(terrain - 1);
        editor->cbTerrainTypeClick();
    }
    editor->dgLevel->SetCellSize(cellSize, QPoint(0, 0));
    editor->lbTiles->setFocus();
    QCoreApplication::processEvents();
    const QImage grid =
        editor->dgLevel->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    grid.save(FFolder.filePath("grid.png"));
    const lodeforge::TGridRect selected = editor->dgLevel->Selection();
    int compared = 0;
    for (int row = 0; row < 20; ++row) {
        for (int column = 0; column < 20; ++column) {
            // The grid highlights the selection, and zoomed out draws its outline over the
            // cells round it; render selects nothing.
            const int margin = cellSize < 32 ? 1 : 0;
            // With only cell (0, 0) selected, a margin of 1 skips columns 0 and 1 in rows 0 and 1,
            // four cells; at 32 pixels a cell only the selected one is skipped.
            if (column >= selected.Left - margin && column <= selected.Right + margin &&
                row >= selected.Top - margin && row <= selected.Bottom + margin) {
                continue;
            }
            const QRect cell = editor->dgLevel->CellRect(column, row);
            QCOMPARE(cell.size(), QSize(cellSize, cellSize));
            const QImage shown = grid.copy(cell);
            // The rendered picture starts at cell (0, 0): at 32 pixels a cell, cell (3, 2) covers
            // x 96 to 127 and y 64 to 95.
            const QImage drawn =
                rendered.copy(column * cellSize, row * cellSize, cellSize, cellSize);
            QVERIFY2(shown == drawn,
                     qPrintable(QStringLiteral("cell (%1, %2)").arg(column).arg(row)));
            ++compared;
        }
    }
    // The bound allows for a margin on all four sides, so it holds wherever the selection lies: a
    // width and height of 1 give 400 - 3 * 3 = 391.
    QVERIFY(compared >= 20 * 20 - (selected.Width() + 2) * (selected.Height() + 2));
}

void TestSameAsEditor::renderMaxSizeShowsWhatTheZoomedOutGridShows_data() {
    // At 60 the 102 columns do not fit one to a pixel, but two to a pixel take 51. At 30 that is
    // still too wide, and four to a pixel give 25.5 by 15.25, rounded up to 26 x 16.
    QTest::addColumn<int>("maxSize");
    QTest::addColumn<int>("zoomStep");  // the grid's ZoomSteps index with that many cells a pixel
    QTest::addColumn<QSize>("pictureSize");
    // 102 x 61 cells: a block of cells at the right and bottom edges is cut short.
    QTest::newRow("2 cells a pixel") << 60 << 1 << QSize(51, 31);
    QTest::newRow("4 cells a pixel") << 30 << 0 << QSize(26, 16);
}

// A level too large for one pixel a cell at --max-size is drawn with several cells a pixel, each
// pixel the colour the editor's grid shows there zoomed out as far (Fit Level on a large level).
void TestSameAsEditor::renderMaxSizeShowsWhatTheZoomedOutGridShows() {
    QFETCH(int, maxSize);
    QFETCH(int, zoomStep);
    QFETCH(QSize, pictureSize);
    QByteArray bytes("Wide\r\nterrain 3\r\nbackground 1\r\nwater clear\r\n");
    const QByteArray tiles("xbK[=]\"mwo/|<>^V()nuLG+#12345678  xxxx");
    for (int row = 0; row < 61; ++row) {
        QByteArray line(102, ' ');
        for (int column = 0; column < 102; ++column) {
            // The product term makes the step along a row grow with the row, 7 in row 0 and 8 in
            // row 1, so rows are not just shifted copies of each other. Column 10 of row 3 gives
            // 70 + 39 + 30 = 139, and 139 % 38 = 25 picks '2'.
            line[column] = tiles[(column * 7 + row * 13 + column * row) % tiles.size()];
        }
        bytes += line + "\r\n";
    }
    const QString map = HeaderMap(QStringLiteral("wide.txt"), bytes);
    // With --output-dir the picture takes the map's base name, so wide.txt gives wide.png.
    const QString png = FFolder.filePath("wide.png");
    const TRun run = RunTool(
        {"render", map, "--output-dir", FFolder.path(), "--max-size", QString::number(maxSize)});
    QVERIFY2(run.ExitCode == 0, run.Err.constData());
    const QImage rendered = QImage(png).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(rendered.size(), pictureSize);

    const std::unique_ptr<TBrineholdEditor> editor = ShownEditor();
    editor->LoadMap(map);
    editor->dgLevel->SetZoomStep(zoomStep, QPoint(0, 0));
    editor->lbTiles->setFocus();
    QCoreApplication::processEvents();
    // The viewport is grabbed without the widget's frame, so grid pixel (x, y) can be compared
    // directly with rendered pixel (x, y).
    const QImage grid =
        editor->dgLevel->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int compared = 0;
    for (int y = 0; y < pictureSize.height(); ++y) {
        for (int x = 0; x < pictureSize.width(); ++x) {
            if (x <= 1 && y <= 1) {
                continue;  // the selected top-left cell and its outline
            }
            QVERIFY2(grid.pixel(x, y) == rendered.pixel(x, y),
                     qPrintable(QStringLiteral("pixel (%1, %2)").arg(x).arg(y)));
            ++compared;
        }
    }
    // The four skipped pixels are the 2 x 2 block at the top left: 51 * 31 - 4 = 1577 for the
    // first row of the table.
    QCOMPARE(compared, pictureSize.width() * pictureSize.height() - 4);
}

int main(int argc, char** argv) {
    // Declared before the application so that it is in place when the application starts and, as
    // locals go in reverse order, is destroyed after it.
    lodeforge::testkit::TPrivateStateHome state;
    lodeforge::TApplication application(argc, argv);
    TestSameAsEditor test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_same_as_editor.moc"

// The title literal is split before the 5 because a hex escape takes in the hex digits that follow
// it: \x805 would be read as a single escape.
void TestSameAsEditor::frameShowsTheCharactersOfTheTextMapDialog_data() {
    QTest::addColumn<QString>("map");
    QTest::newRow("flawed") << MapPath("flawed.txt");
    // Windows-1252's typographic characters, a Latin-1 letter and a C1 control.
    QTest::newRow("title bytes 0x80 to 0x9F")
        << HeaderMap("quotes.txt",
                     "Ren\x92s \x93\x80"
                     "5\x94 \x85 \x96\x97 \xE9\x81\r\nterrain 2\r\n"
                     "background 1\r\nwater clear\r\nbx\r\n");
}

void TestSameAsEditor::frameShowsTheCharactersOfTheTextMapDialog() {
    QFETCH(QString, map);
    const TRun run = RunTool({"frame", map});
    QCOMPARE(run.ExitCode, 0);
    TBrineholdEditor editor;
    editor.LoadMap(map);
    QString shown;
    // Queued before the action is triggered, because the modal dialog's own event loop holds up
    // the trigger call until the dialog closes. The timer fires inside that loop, takes the text
    // and rejects the dialog; if no such dialog is active, shown stays empty and the comparison
    // fails.
    QTimer::singleShot(0, [&] {
        if (auto* dialog =
                qobject_cast<lodeforge::TfrmTextMap*>(QApplication::activeModalWidget())) {
            // toRawText keeps characters such as no-break spaces that toPlainText would replace,
            // but it separates lines with U+2029, hence the replacement below.
            shown = dialog->reMap->document()->toRawText();
            dialog->reject();
        }
    });
    editor.ViewMapAsText1->trigger();
    shown.replace(QChar::ParagraphSeparator, u'\n');
    // frame ends its output with a line feed that the dialog's text does not have.
    QCOMPARE(QString::fromUtf8(run.Out), shown + u'\n');
}
