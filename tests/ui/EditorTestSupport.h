#pragma once

#include <QImage>
#include <QString>
#include <QTest>
#include <functional>
#include <memory>

#include "TestStateHome.h"
#include "ui/Editor.h"
#include "ui/ErrorHandler.h"
#include "ui/KeptLevels.h"

namespace lodeforge::testkit {

// A shown, active editor window, as a user meets it after start-up.
std::unique_ptr<TBrineholdEditor> StartEditor();

// Keys as a keyboard delivers them: to the window, so the focused widget gets the
// shortcut-override first.
void Press(TBrineholdEditor& editor, Qt::Key key, Qt::KeyboardModifiers modifiers = {});
void Type(TBrineholdEditor& editor, const QString& text);

// The centre of a cell in the grid's viewport.
QPoint CellCentre(const TBrineholdEditor& editor, int col, int row);
// Turns the mouse wheel by `notches` (positive: away from the user) over a point of the grid's
// viewport, with `modifiers` held.
void Wheel(TBrineholdEditor& editor, QPoint pos, int notches, Qt::KeyboardModifiers modifiers);
// Selects a rectangle of cells with the mouse: press on the first, drag, release on the last.
void SelectCells(TBrineholdEditor& editor, int left, int top, int right, int bottom);
// Double-clicks palette entry `position` in the list.
void DoubleClickTile(TBrineholdEditor& editor, int position);

// What the screen shows of a cell now (the window's backing store), without repainting.
QImage ScreenCell(const TBrineholdEditor& editor, int col, int row);

// The expected pixels of a cell holding palette position `position` (or -1), drawn by the
// painting rules from the picture itself.
QImage ExpectedCell(const TBrineholdEditor& editor, int position, bool selected);
// The same at a zoom: scaled to `cellSize`, by whole pixels when larger, smoothly when smaller.
QImage ExpectedCell(const TBrineholdEditor& editor, int position, bool selected, int cellSize);
// Whether cell pixels shown at `cellSize` are `expected`: exactly, and below 100 % within the
// rounding of the smoothing (3 a channel).
bool ShowsCell(const QImage& shown, const QImage& expected, int cellSize);

// Runs `action`, which must raise a message box, and returns the box's text after closing it
// with OK. The box's caption and icon are checked to be the editor's error box.
QString ErrorShownBy(const std::function<void()>& action);

// Runs `action` and fails the test if any message box appears meanwhile.
void ExpectNoError(const std::function<void()>& action);

// The level's cells as text rows, '.' for empty and map characters otherwise, for the
// visible width and height.
QStringList VisibleRows(const TBrineholdEditor& editor);

// What differs between the window and a fresh editor that opens `path`: the cells within the
// window's width and height, the title, terrain, background, water type, width and height.
// Empty when nothing does.
QString SavedDifference(const TBrineholdEditor& window, const QString& path);

// Everything of the level a user could lose, as text: the properties the panel shows, the file
// name, and every stored cell, those a narrowing hides too.
QString LevelState(const TBrineholdEditor& editor);

// Triggers `item`, which opens a list of kept levels, runs `act` on the list while it is shown
// and then closes it if `act` left it open.
void RunKeptLevels(QAction* item, const std::function<void(TfrmKeptLevels&)>& act);

// A file's bytes, or "<unreadable>" when it cannot be read.
QByteArray ReadAll(const QString& path);
// A file's bytes up to its first CR LF.
QByteArray FirstLine(const QString& path);
// Writes `bytes` as the whole file; fails the test when they are not all written.
void WriteAll(const QString& path, const QByteArray& bytes);

}  // namespace lodeforge::testkit

// A main for the window test programs: the editor's own application object, and a state
// folder of the program's own.
#define LODEFORGE_WINDOW_TEST_MAIN(TestClass)            \
    int main(int argc, char** argv) {                    \
        lodeforge::testkit::TPrivateStateHome state;     \
        lodeforge::TApplication application(argc, argv); \
        TestClass test;                                  \
        return QTest::qExec(&test, argc, argv);          \
    }
