// The palette's keyboard, the smallest window the panels fit in, the Help menu and the icon.
#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "EditorTestSupport.h"
#include "common/Version.h"
#include "document/Palette.h"
#include "resources/Pictures.h"
#include "widgets/ImageListBox.h"

using namespace lodeforge;
using namespace lodeforge::testkit;

namespace {

using lodeforge::tile::HeartCrate;
using lodeforge::tile::WoodenCrate;

// The widgets of `parent` that are shown, its direct children only.
QList<QWidget*> ShownChildren(QWidget* parent) {
    QList<QWidget*> shown;
    // isVisible() is true only when all ancestors are shown too, so the window has to be on screen
    // before this is called.
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible()) {
            shown << child;
        }
    }
    return shown;
}

// Fails when a child of `parent` reaches out of it or two of them overlap.
void ExpectWholeAndApart(QWidget* parent, const QRect& inside) {
    const QList<QWidget*> children = ShownChildren(parent);
    // Without this check a parent with no shown children would pass, since the loops below would
    // have nothing to test. A failed QVERIFY returns from this helper only, so the calling test
    // goes on to its next line.
    QVERIFY(!children.isEmpty());
    for (qsizetype i = 0; i < children.size(); ++i) {
        // geometry() is in the parent's coordinates, so `inside` must be given in those too.
        const QRect place = children[i]->geometry();
        QVERIFY2(inside.contains(place),
                 qPrintable(children[i]->objectName() + children[i]->metaObject()->className()));
        // Starting at i + 1 takes each pair once: three children give (0,1), (0,2) and (1,2).
        // Rectangles that merely touch do not intersect, so panels may stand edge to edge.
        for (qsizetype j = i + 1; j < children.size(); ++j) {
            QVERIFY2(!place.intersects(children[j]->geometry()),
                     qPrintable(QStringLiteral("%1 and %2 overlap")
                                    .arg(children[i]->metaObject()->className(),
                                         children[j]->metaObject()->className())));
        }
    }
}

}  // namespace

// Checks the main window from outside, through real key presses, clicks and screen grabs. Qt Test
// calls init() and cleanup() around every test function and every data row, so each one starts
// with an editor of its own and none depends on what another left behind.
class WindowFrameTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { editor = StartEditor(); }
    void cleanup() { editor.reset(); }

    void enterInThePalettePlacesTheTileAsADoubleClickDoes_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<int>("tile");
        QTest::addColumn<QString>("row1");
        QTest::addColumn<bool>("gridTakesTheFocus");
        // The grid is 40 columns wide: four cells spelled out in each row below, then these 36
        // empty ones.
        const QString rest(36, u'.');
        QTest::newRow("Return fills") << int(Qt::Key_Return) << Qt::KeyboardModifiers()
                                      << WoodenCrate << ".bbb" + rest << true;
        QTest::newRow("keypad Enter fills")
            << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << WoodenCrate
            << ".bbb" + rest << true;
        // A single-instance tile goes into the selection's top-left cell alone, here (1,1), and
        // the focus stays in the palette.
        QTest::newRow("Return on a single-instance tile")
            << int(Qt::Key_Return) << Qt::KeyboardModifiers() << HeartCrate << ".L.." + rest
            << false;
    }
    void enterInThePalettePlacesTheTileAsADoubleClickDoes() {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(int, tile);
        QFETCH(QString, row1);
        QFETCH(bool, gridTakesTheFocus);
        // Columns 1 to 3 of rows 1 and 2, hence ".bbb" in row 1 for a tile that fills.
        SelectCells(*editor, 1, 1, 3, 2);
        QListWidgetItem* item = editor->lbTiles->item(tile);
        // The item's rectangle depends on the scroll position, so the list has to be scrolled
        // before the click point is worked out.
        editor->lbTiles->scrollToItem(item);
        QTest::mouseClick(editor->lbTiles->viewport(), Qt::LeftButton, {},
                          editor->lbTiles->visualItemRect(item).center());
        // The key has to reach the palette; with the focus in the grid this would test the grid's
        // own Enter instead.
        QCOMPARE(QApplication::focusWidget(), editor->lbTiles);
        Press(*editor, Qt::Key(key), modifiers);
        QCOMPARE(VisibleRows(*editor)[1], row1);
        // The casts give both branches one type, which the conditional operator needs for two
        // unrelated widget classes.
        QCOMPARE(QApplication::focusWidget(), gridTakesTheFocus
                                                  ? static_cast<QWidget*>(editor->dgLevel)
                                                  : static_cast<QWidget*>(editor->lbTiles));
        Press(*editor, Qt::Key_Z, Qt::ControlModifier);  // one change, undone at once
        // The whole grid is compared, so this also covers row 2, which the text check above does
        // not read.
        QCOMPARE(editor->Level(), TLevelGrid(40, 40));
    }

    // Tabbing into the palette makes its first row current without choosing it; the outline
    // shows which row Enter will place.
    void thePaletteOutlinesTheRowEnterWouldPlace() {
        editor->dgLevel->setFocus();
        Press(*editor, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), editor->lbTiles);
        // The current row and the chosen one are separate: row 0 is current here while ItemIndex()
        // still reports no choice.
        QCOMPARE(editor->lbTiles->ItemIndex(), -1);
        const QRgb dot = editor->lbTiles->palette().color(QPalette::Text).rgb();
        // Each call grabs the viewport afresh, so it sees the outline as it is after the latest
        // key. It looks one pixel inside the row's top and bottom edges, and both must have the
        // text colour.
        const auto outlined = [&](int row) {
            const QImage palette = editor->lbTiles->viewport()->grab().toImage();
            const QRect rect = editor->lbTiles->visualItemRect(editor->lbTiles->item(row));
            return palette.pixel(37, rect.top() + 1) == dot &&
                   palette.pixel(37, rect.bottom() - 1) == dot;
        };
        QVERIFY(outlined(0));
        Press(*editor, Qt::Key_Down);
        QVERIFY(outlined(1));
        QVERIFY(!outlined(0));
        Press(*editor, Qt::Key_Return);
        // Nothing was selected in the grid, so the tile lands in its starting cell, column 0 of
        // row 0.
        QCOMPARE(editor->Level()[0][0], TCell{WoodenCrate});
        QCOMPARE(QApplication::focusWidget(), editor->dgLevel);
        QVERIFY(!outlined(1));  // the palette has lost the focus
    }

    void theWindowShrinksNoFurtherThanThePanelsFit() {
        const QSize designed = editor->size();
        editor->resize(100, 100);
        // The window system may apply the resize late, so the comparison is retried. The size
        // asked for is below the minimum, which is where the window must stop.
        QTRY_COMPARE(editor->size(), editor->minimumSize());
        // If the minimum equalled the designed size, the layout checks below would not test a
        // shrunken window.
        QVERIFY(editor->width() < designed.width());
        QVERIFY(editor->height() < designed.height());

        QWidget* client = editor->centralWidget();
        ExpectWholeAndApart(client, client->rect());
        ExpectWholeAndApart(editor->Panel2, editor->Panel2->contentsRect());
        // The fields keep at least the margin to the box's right that they have to its left.
        const QRect fields = editor->GroupBox1->childrenRect();
        // For example, fields starting at x = 12 in a box 200 wide must end within its first 188
        // pixels.
        ExpectWholeAndApart(editor->GroupBox1,
                            editor->GroupBox1->rect().adjusted(0, 0, -fields.left(), 0));
        ExpectWholeAndApart(editor->Panel1, editor->Panel1->contentsRect());
        ExpectWholeAndApart(editor->Panel3, editor->Panel3->rect());
        QVERIFY(editor->lbTiles->height() >= TImageListBox::RowHeight);
        QVERIFY(editor->dgLevel->width() > 0 && editor->dgLevel->height() > 0);
    }

    void helpAboutNamesTheVersionTheLicenceAndThePictures() {
        const QList<QAction*> menus = editor->menuBar()->actions();
        QCOMPARE(menus.constLast()->text(), QStringLiteral("Help"));
        QCOMPARE(editor->mnuHelp->actions().size(), 1);
        QCOMPARE(editor->miAbout->text(), QStringLiteral("About"));

        QString title, text;
        QTimer poll;
        poll.setInterval(10);
        // trigger() below does not return while the modal box is open, so the box is read and
        // closed from this timer, which runs inside the box's event loop. Ticks before the box is
        // active find no message box and do nothing.
        connect(&poll, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                title = box->windowTitle();
                text = box->text();
                // The texts are copied first, because this click ends the box.
                box->buttons().constFirst()->click();
            }
        });
        poll.start();
        editor->miAbout->trigger();
        poll.stop();
        // If no box appeared, the title is still empty and the test fails here.
        QCOMPARE(title, QStringLiteral("About Vantrel Lodeforge"));
        for (const char* said : {"Vantrel Lodeforge " LODEFORGE_VERSION, "MIT (Expat) licence",
                                 "tools/draw_pictures.py"}) {
            QVERIFY2(text.contains(QLatin1String(said)), qPrintable(text));
        }
        // Closed, the box leaves the keyboard with the window: its shortcuts work at once.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(editor.get()));
        Press(*editor, Qt::Key_Z, Qt::ControlModifier);
        // A fresh editor starts with Undo enabled, so finding it disabled shows that the shortcut
        // arrived.
        QVERIFY(!editor->miUndo->isEnabled());
    }

    // The window shows the program's icon in all six sizes, and so does a window of the
    // program that has no parent window to take it from (an error box at start-up).
    void theWindowAndParentlessWindowsShowTheProgramsIcon() {
        const QIcon program = ApplicationIcon();
        const auto same = [&program](const QIcon& icon) {
            for (const QSize& size : program.availableSizes()) {
                // QIcon has no comparison of its own, so the rendered pixels are compared size by
                // size.
                if (icon.pixmap(size).toImage() != program.pixmap(size).toImage()) {
                    return false;
                }
            }
            // The count keeps an empty program icon from passing, as the loop would then have
            // compared nothing.
            return program.availableSizes().size() == 6 &&
                   icon.availableSizes() == program.availableSizes();
        };
        // This asks the native window, which exists only once the editor has been shown, rather
        // than the widget's own property.
        QVERIFY(same(editor->windowHandle()->icon()));
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Vantrel Lodeforge"),
                        QStringLiteral("An error."));
        QVERIFY(same(box.windowIcon()));
    }

  private:
    std::unique_ptr<TBrineholdEditor> editor;
};

LODEFORGE_WINDOW_TEST_MAIN(WindowFrameTest)
#include "test_window_frame.moc"
