#pragma once

#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <optional>

#include "document/LevelProperties.h"
#include "editing/LevelDocument.h"
#include "mapio/WriteMapBytes.h"
#include "widgets/CellPainter.h"
#include "widgets/DrawGrid.h"
#include "widgets/ImageList.h"

class QAction;
class QActionGroup;
class QComboBox;
class QFileDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;
class QTimer;
class QToolBar;

namespace lodeforge {

class TImageListBox;
class TElidedLabel;
class TfrmTileCounts;
class TLabeledEdit;
class TSpinEdit;
class TOverview;
class TTextLines;

// The grid's pointer tools. Select is the grid's own selecting; the others paint.
enum class TTool { Select, Brush, Rectangle, Fill, Eraser };

// The editor's main window. It owns the level document (the level, its undo snapshot and the
// copied block) and the current file name; its handlers read the widgets, call the document and
// the map format to do the work, and show what the document reports changed (Show).
class TBrineholdEditor : public QMainWindow {
    Q_OBJECT
  public:
    explicit TBrineholdEditor(QWidget* parent = nullptr);
    ~TBrineholdEditor() override;

    // Operations.
    void NewLevel();
    // A name given as text (a file dialog's, a drop's) is refused when it does not survive
    // UTF-8 (FileNameOfText): its bytes would name another file.
    // NewLevel with `path` (the system's bytes) as the current file, which Save then writes
    // without asking: a new map named before it exists (`lodeforge new-level.txt`).
    void NewLevelAs(const std::string& path);
    void LoadMap(const QString& fileName);
    void SaveMap(const QString& fileName);
    // The same for a name as the system's bytes (the command line's).
    void LoadMapPath(const std::string& path);
    void SaveMapPath(const std::string& path);
    void WriteMapText(TTextLines& lines);
    // Paints a changed cell, or a block of them, at once, each as selected or not as the
    // selection has it; the part out of view is painted when it scrolls into view.
    void RedrawCell(const TGridRect& cells);
    void TakeUndoSnapshot();
    // The level's cells back to the state right after history entry `index` (0: the newest),
    // as choosing it in the History dialog does.
    void ReturnTo(int index);
    // A transient message in the status bar's notice label, beside its fields (which it never
    // hides); the newest notice replaces the one before, and it goes after a while.
    void ShowNotice(const QString& text);
    TTool Tool() const { return FTool; }
    void SetTool(TTool tool);

    // Handlers.
    void FormCreate();
    void miNewClick();
    void miOpenClick();
    void miSaveClick();
    void miSaveAsClick();
    void miExitClick();
    void miAboutClick();
    void miUndoClick();
    void miRedoClick();
    void miCopyClick();
    void miCutClick();
    void miPasteClick();
    void miReplaceTileClick();
    void miHistoryClick();
    void ViewMapAsText1Click();
    void miTileCountsClick();
    void miZoomInClick();
    void miZoomOutClick();
    void miActualSizeClick();
    void miSelectAllClick();
    void miToolClick(TTool tool);
    void miFitLevelClick();
    void miOverviewClick();
    void lbTilesDblClick();
    void btnClearClick();
    void dgLevelKeyUp(int key, Qt::KeyboardModifiers shift);
    void dgLevelKeyDown(int key, Qt::KeyboardModifiers shift);
    // The pointer tools' gestures in the grid.
    void dgLevelStrokeBegun(int col, int row);
    void dgLevelStrokeCrossed(const std::vector<QPoint>& cells);
    void dgLevelStrokeEnded();
    void dgLevelRectangleDragged(const TGridRect& cells);
    void dgLevelCellClicked(int col, int row);
    void dgLevelCellRightClicked(int col, int row);
    void dgLevelDrawCell(QPainter& canvas, int col, int row, const QRect& rect,
                         TGridDrawState state);
    void cbTerrainTypeClick();
    void seWidthChange();
    void seHeightChange();
    void seWidthExit();
    void seHeightExit();

    // The level's properties as the panel's fields hold them now.
    TLevelProperties LevelProperties() const;
    // Sets the panel's fields to `properties`, the mirror of LevelProperties(): the terrain
    // picture follows the chooser, the size fields raise no change of the level.
    void ShowProperties(const TLevelProperties& properties);

    const TLevelGrid& Level() const { return FDocument.Level(); }
    const TLevelGrid& UndoLevel() const { return FDocument.UndoLevel(); }
    const TLevelGrid& ClipBlock() const { return FDocument.ClipBlock(); }
    const TChangeHistory& History() const { return FDocument.History(); }
    // The current map file's name as the window shows it, and as the system's bytes.
    QString FileName() const;
    const std::string& FilePath() const { return FFilePath; }

    // Runs a file dialog and gives the chosen file, or nothing when the user cancels. Tests put
    // their own here to choose a file without a modal dialog.
    std::function<std::optional<QString>(QFileDialog&)> RunFileDialog;

    // Given a map file's old bytes before a save replaces them, and before a save written in
    // place (where the folder takes no new files) writes over them; a throw stops the save with
    // the file untouched. The place of the store of earlier versions; empty: nothing is kept.
    TKeepOldBytes KeepOldBytes;

    // Components.
    QMenu* mnuFile;
    QMenu* mnuEdit;
    QMenu* mnuHelp;
    QMenu* mnuView;
    QMenu* mnuTools;
    QAction* miNew;
    QAction* miOpen;
    QAction* miSave;
    QAction* miSaveAs;
    QAction* miExit;
    QAction* miUndo;
    QAction* miRedo;
    QAction* miCopy;
    QAction* miCut;
    QAction* miPaste;
    QAction* miReplaceTile;
    QAction* miHistory;
    QAction* ViewMapAsText1;
    QAction* miTileCounts;
    QAction* miAbout;
    QAction* miZoomIn;
    QAction* miZoomOut;
    QAction* miActualSize;
    QAction* miSelectAll;
    // The Tools menu and the tool bar share these; each has a one-letter shortcut that works
    // while the grid has the focus.
    QAction* miSelectTool;
    QAction* miBrush;
    QAction* miRectangle;
    QAction* miFill;
    QAction* miEraser;
    QActionGroup* agTools;
    QToolBar* tbTools;
    QAction* miFitLevel;
    QAction* miOverview;  // checked while the overview window shows
    TDrawGrid* dgLevel;
    // The whole level at a glance, in a tool window of its own beside this one; made when first
    // shown.
    QWidget* frmOverview = nullptr;
    TOverview* ovLevel = nullptr;
    QFrame* Panel1;
    QLabel* Label6;
    TImageListBox* lbTiles;
    QFrame* Panel3;
    QPushButton* btnClear;
    QFrame* Panel2;
    QGroupBox* GroupBox1;
    TLabeledEdit* leTitle;
    QLabel* Label1;
    QComboBox* cbTerrainType;
    QLabel* Label3;
    QComboBox* cbBackground;
    QLabel* Label2;
    QComboBox* cbWaterType;
    QLabel* Label4;
    TSpinEdit* seWidth;
    QLabel* Label5;
    TSpinEdit* seHeight;
    QStatusBar* sbStatus;
    QLabel* stNotice;          // the newest notice (ShowNotice), empty when there is none
    QLabel* stPointerCell;     // "Column 12, Row 5: Wooden Crate", empty while over no cell
    QLabel* stSelection;       // "3 x 2 from Column 12, Row 5"
    QLabel* stZoom;            // "100 %"
    TElidedLabel* stFileName;  // the map file's name, or "not saved yet"
    TImageList ilTiles{32, 32};
    TImageList ilTerrain{32, 32};
    TImageList ilBackgrounds{77, 77};
    QFileDialog* sdSave = nullptr;            // made on first use: SaveDialog()
    QFileDialog* odOpen = nullptr;            // OpenDialog()
    TfrmTileCounts* frmTileCounts = nullptr;  // made on first use of View > Tile Counts

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The window offers no menu to hide its tool bar, which nothing would bring back.
    QMenu* createPopupMenu() override { return nullptr; }
    void showEvent(QShowEvent* event) override;

  private:
    void CreateMenus();
    void CreateTools();
    QAction* ToolAction(TTool tool) const;
    // The palette's chosen tile for a painting tool; with none chosen, a notice and nothing.
    std::optional<int> TileToPaint(const QString& tool);
    void CreateGridArea();

  public:
    // Hands the grid the window's painting of the level's cells: dgLevelDrawCell at 100 % and
    // above, the cell images below. Benchmarks that put a counting handler there restore it.
    void ConnectGridPainting();

  private:
    void CreatePalettePanel();
    void CreatePropertiesPanel();
    void KeepPropertiesWhole();
    void CreateStatusBar();
    // The status bar's fields and the zoom commands' states; none of them repaints the grid.
    void ShowPointerCell(int col, int row);
    void ShowTileCounts();
    void ShowSelectionSize();
    void ShowZoom();
    // The overview's rectangle around the cells the grid shows.
    void ShowViewInOverview();
    void ShowFileName();
    void LoadPictures();
    // Terrain picture `terrain` into the terrain tile; the palette repaints only when the
    // picture it shows changed.
    void ShowTerrain(int terrain);
    // Shows what a document operation changed: the grid's counts and selection, the changed
    // cells repainted at once (RedrawCell) or every cell in view (Refresh), the availability of
    // Undo, Redo and Paste, and any notice. The one place that paints the grid and sets those
    // commands' states.
    void Show(const TLevelChange& change);
    // Brings the width and height fields to what leaving them does: the level a writer reads
    // from them is the one the grid shows.
    void SettleSizeFields();
    QFileDialog* NewMapFileDialog(const QString& caption);
    QFileDialog& SaveDialog();
    QFileDialog& OpenDialog();
    void StartInMapFolder(QFileDialog& dialog) const;
    void EndFileDialog(QFileDialog& dialog);
    // After a modal window of this one has closed.
    void TakeKeyboardBack();

    TLevelDocument FDocument;
    TCellPos FPointerCell{-1, -1};  // the cell under the pointer; column -1 over none
    QTimer* FNoticeTimer = nullptr;
    std::string FFilePath;   // the system's bytes
    QString FLastMapFolder;  // of the last map file this run worked on, for the file dialogs
    TCellImages FCellImages{ilTiles};  // the grid's cells when zoomed out, and the overview's
    TTool FTool = TTool::Select;
    bool FPlaced = false;  // asked for its place on the screen
};

}  // namespace lodeforge
