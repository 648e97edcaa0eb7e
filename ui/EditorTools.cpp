// The window's pointer tools: their commands, their pointers and what their gestures in the grid
// do to the level.

#include "ui/Editor.h"

#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QMenuBar>
#include <QPixmap>
#include <QToolBar>

#include "document/CellPicture.h"
#include "resources/Pictures.h"
#include "ui/ErrorHandler.h"
#include "widgets/ImageListBox.h"

namespace lodeforge {

namespace {

// One row a tool: what the Tools menu and the tool bar show, its key, how the grid takes the
// pointer's gestures while it is chosen, and its pointer. A new tool is a row here, with its
// gesture's handler below.
struct TToolRow {
    TTool Tool;
    const char* Caption;
    const char* Picture;  // its icon, "tools/<Picture>"
    Qt::Key Key;
    const char* Tip;
    TGridGesture Gesture;
    // The pointer: the tool's icon, pointing at the hot spot where it paints; a plain shape
    // when Pointer is null.
    const char* Pointer;
    QPoint HotSpot;
    Qt::CursorShape Shape;
    QAction* TBrineholdEditor::*Action;
};

const TToolRow ToolRows[] = {
    {TTool::Select,
     "Select",
     "select",
     Qt::Key_S,
     "press and drag to select cells",
     TGridGesture::Select,
     nullptr,
     {},
     Qt::ArrowCursor,
     &TBrineholdEditor::miSelectTool},
    {TTool::Brush,
     "Brush",
     "brush",
     Qt::Key_B,
     "paint the palette's tile into every cell you drag over",
     TGridGesture::Stroke,
     "brush",
     {2, 29},
     Qt::ArrowCursor,
     &TBrineholdEditor::miBrush},
    {TTool::Rectangle,
     "Rectangle",
     "rectangle",
     Qt::Key_R,
     "drag a rectangle and fill it with the palette's tile",
     TGridGesture::Rectangle,
     nullptr,
     {},
     Qt::CrossCursor,
     &TBrineholdEditor::miRectangle},
    {TTool::Fill,
     "Fill",
     "fill",
     Qt::Key_F,
     "fill the connected cells like the one clicked with the palette's tile",
     TGridGesture::Click,
     "fill",
     {3, 28},
     Qt::ArrowCursor,
     &TBrineholdEditor::miFill},
    {TTool::Eraser,
     "Eraser",
     "eraser",
     Qt::Key_E,
     "empty every cell you drag over",
     TGridGesture::Stroke,
     "eraser",
     {3, 21},
     Qt::ArrowCursor,
     &TBrineholdEditor::miEraser},
    {TTool::Stamp,
     "Stamp",
     "stamp",
     Qt::Key_T,
     "paint the copied block wherever you click or drag, its top-left cell under the pointer",
     TGridGesture::Stroke,
     "stamp",
     {6, 24},
     Qt::ArrowCursor,
     &TBrineholdEditor::miStamp},
};

const TToolRow& RowOf(TTool tool) {
    for (const TToolRow& row : ToolRows) {
        if (row.Tool == tool) {
            return row;
        }
    }
    return ToolRows[0];
}

QPixmap ToolPicture(const char* picture) {
    return QPixmap::fromImage(CompiledPicture(QStringLiteral("tools/") + QLatin1String(picture)));
}

}  // namespace

// The pointer tools: each in the Tools menu and on the tool bar above the grid, with its icon,
// tool tip and a one-letter shortcut. The letters are the grid's alone (a widget shortcut): in
// the palette they keep their type-ahead and in the fields their text.
void TBrineholdEditor::CreateTools() {
    mnuTools = menuBar()->addMenu(QStringLiteral("Tools"));
    tbTools = new QToolBar(QStringLiteral("Tools"), this);
    tbTools->setObjectName(QStringLiteral("tbTools"));
    tbTools->setMovable(false);
    tbTools->setFloatable(false);
    tbTools->setIconSize(QSize(32, 32));
    addToolBar(Qt::TopToolBarArea, tbTools);
    agTools = new QActionGroup(this);
    agTools->setExclusive(true);
    for (const TToolRow& row : ToolRows) {
        const QString caption = QLatin1String(row.Caption);
        QAction* action = mnuTools->addAction(
            QIcon(ToolPicture(row.Picture)),
            caption + u'\t' + QKeySequence(row.Key).toString(QKeySequence::PortableText));
        action->setCheckable(true);
        action->setToolTip(QStringLiteral("%1 (%2): %3; a right-click picks a cell's tile")
                               .arg(caption,
                                    QKeySequence(row.Key).toString(QKeySequence::NativeText),
                                    QLatin1String(row.Tip)));
        action->setShortcut(QKeySequence(row.Key));
        action->setShortcutContext(Qt::WidgetShortcut);
        dgLevel->addAction(action);
        agTools->addAction(action);
        tbTools->addAction(action);
        tbTools->widgetForAction(action)->setFocusPolicy(Qt::NoFocus);
        const TTool tool = row.Tool;
        connect(action, &QAction::triggered, this, Guarded([this, tool] { miToolClick(tool); }));
        this->*row.Action = action;
    }
    miSelectTool->setChecked(true);
}

QAction* TBrineholdEditor::ToolAction(TTool tool) const {
    return this->*RowOf(tool).Action;
}

void TBrineholdEditor::miToolClick(TTool tool) {
    SetTool(tool);
}

void TBrineholdEditor::SetTool(TTool tool) {
    FTool = tool;
    ToolAction(tool)->setChecked(true);
    const TToolRow& row = RowOf(tool);
    dgLevel->SetGesture(row.Gesture);
    dgLevel->SetPointerShape(row.Pointer == nullptr ? QCursor(row.Shape)
                                                    : QCursor(ToolPicture(row.Pointer),
                                                              row.HotSpot.x(), row.HotSpot.y()));
    ShowStampPreview();
}

// While the Stamp is chosen, the copied block shows under the pointer before it is stamped.
void TBrineholdEditor::ShowStampPreview() {
    const TLevelGrid& block = FDocument.ClipBlock();
    if (FTool != TTool::Stamp || !FDocument.PasteEnabled() || block.ColumnCount() == 0) {
        dgLevel->ClearPointerPreview();
        return;
    }
    dgLevel->SetPointerPreview(QSize(block.ColumnCount(), block.StoredHeight()),
                               [this](int col, int row) -> const QImage& {
                                   return FCellImages.Image(
                                       CellPictureIndex(FDocument.ClipBlock(), col, row),
                                       TDrawingStyle::Normal, dgLevel->CellSize());
                               });
}

std::optional<int> TBrineholdEditor::TileToPaint(const QString& tool) {
    const int position = lbTiles->ItemIndex();
    if (position < 0) {
        // Short enough for the status bar of the window as designed.
        ShowNotice(
            QStringLiteral("%1 needs a tile: pick one in the palette or the grid").arg(tool));
        return std::nullopt;
    }
    return position;
}

void TBrineholdEditor::dgLevelStrokeBegun(int col, int row) {
    if (FTool == TTool::Stamp) {
        if (!FDocument.PasteEnabled()) {
            ShowNotice(QStringLiteral("The Stamp needs a block: copy one first"));
            return;
        }
        Show(FDocument.BeginStamp({col, row}));
    } else if (FTool == TTool::Eraser) {
        Show(FDocument.BeginEraser({col, row}));
    } else if (const std::optional<int> tile = TileToPaint(QStringLiteral("The Brush"))) {
        Show(FDocument.BeginBrush({col, row}, *tile));
    }
}

void TBrineholdEditor::dgLevelStrokeCrossed(const std::vector<QPoint>& cells) {
    std::vector<TCellPos> crossed;
    crossed.reserve(cells.size());
    for (const QPoint& cell : cells) {
        crossed.push_back({cell.x(), cell.y()});
    }
    Show(FDocument.ContinueStroke(crossed));
}

// The stroke's cells are counted as one change when it ends.
void TBrineholdEditor::dgLevelStrokeEnded() {
    FDocument.EndStroke();
    ShowTileCounts();
}

void TBrineholdEditor::dgLevelRectangleDragged(const TGridRect& cells) {
    if (const std::optional<int> tile = TileToPaint(QStringLiteral("The Rectangle"))) {
        Show(FDocument.PaintRectangle(cells, *tile));
    }
}

void TBrineholdEditor::dgLevelCellClicked(int col, int row) {
    if (const std::optional<int> tile = TileToPaint(QStringLiteral("Fill"))) {
        Show(FDocument.Fill({col, row}, *tile, dgLevel->ColCount(), dgLevel->RowCount()));
    }
}

// In any tool: the tile under the pointer becomes the palette's chosen one.
void TBrineholdEditor::dgLevelCellRightClicked(int col, int row) {
    const TLevelGrid& level = FDocument.Level();
    const TCell value = level.Contains(col, row) ? level[col][row] : EmptyCell;
    if (value < 0) {
        ShowNotice(QStringLiteral("Column %1, Row %2 is empty: no tile to pick").arg(col).arg(row));
        return;
    }
    lbTiles->SetItemIndex(value);
    lbTiles->scrollToItem(lbTiles->item(value));
}

}  // namespace lodeforge
