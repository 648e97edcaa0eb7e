#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "document/LevelProperties.h"
#include "editing/LevelConflicts.h"
#include "editing/LevelDocument.h"
#include "mapio/WriteMapBytes.h"
#include "widgets/CellPainter.h"
#include "widgets/DrawGrid.h"
#include "widgets/ImageList.h"

class QAction;
class QKeyEvent;
class QActionGroup;
class QComboBox;
class QDockWidget;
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

class TImageGrid;
class TImageListBox;
class TElidedLabel;
class TfrmTileCounts;
class TfrmConflicts;
class TLabeledEdit;
class TSpinEdit;
class TOverview;
class TTextLines;
class TRecoveryWriter;
struct TRecoveryLevel;

// The grid's pointer tools. Select is the grid's own selecting; the others paint.
enum class TTool { Select, Brush, Rectangle, Fill, Eraser, Stamp };

// The editor's main window. It owns the level document (the level, its undo snapshot and the
// copied block) and the current file name; its handlers read the widgets, call the document and
// the map format to do the work, and show what the document reports changed (Show). Its work is
// kept in rooms, one source file each (listed at the private members below).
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
    void miRecoverClick();
    void miEarlierVersionsClick();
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
    void miConflictsClick();
    void miNextConflictClick();
    void miPreviousConflictClick();
    void miZoomInClick();
    void miZoomOutClick();
    void miActualSizeClick();
    void miSelectAllClick();
    void miToolClick(TTool tool);
    void miFitLevelClick();
    void miOverviewClick();
    void miTilesClick();
    // A click in the tile grid chooses the palette's tile; a double-click places it.
    void igTilesClick(int position);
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
    // The cell as dgLevelDrawCell paints it at the grid's cell size, made once per zoom.
    const QImage& dgLevelCellImage(int col, int row, TGridDrawState state);
    // The colours of a block of cells at one pixel a cell, as dgLevelCellImage's 1 x 1 images
    // hold them, into `into` at `at`.
    void dgLevelCellColours(const TGridRect& cells, TGridDrawState state, QImage& into, QPoint at);
    void cbTerrainTypeClick();
    // The fields' changes, by the user or the program (not while they show the document's
    // properties): each the document's command for its property.
    void leTitleChange();
    void cbTerrainTypeChange();
    void cbBackgroundChange();
    void cbWaterTypeChange();
    void seWidthChange();
    void seHeightChange();
    void seWidthExit();
    void seHeightExit();

    // The level's properties, as the document holds them.
    TLevelProperties LevelProperties() const { return FDocument.Properties(); }
    // Shows the document's properties in the panel's fields: the terrain picture follows the
    // chooser; the fields' changes meanwhile are no commands, and the size fields raise no
    // change of the level.
    void ShowProperties();

    const TLevelGrid& Level() const { return FDocument.Level(); }
    const TLevelGrid& UndoLevel() const { return FDocument.UndoLevel(); }
    const TLevelGrid& ClipBlock() const { return FDocument.ClipBlock(); }
    const TChangeHistory& History() const { return FDocument.History(); }
    // The current map file's name as the window shows it, and as the system's bytes.
    QString FileName() const;
    const std::string& FilePath() const { return FFilePath; }
    // Whether the level differs from what the last Save wrote, Open read or New Level made.
    bool Modified() const { return FModified; }

    // A line edit lays out its whole text, some 70 bytes a character: a title of millions of
    // characters would take gigabytes to show. The title field shows this many; the rest is
    // kept as it stands.
    static constexpr qsizetype ShownTitleLength = 1 << 16;

    // The recovery copy of the unsaved level is written this long after the change that made
    // it stale, at the latest, and never sooner than this long after the copy written before.
    static constexpr int RecoveryCopyDelay = 1000;  // milliseconds
    // A change waits this long for the next before its copy is written, within the above.
    static constexpr int RecoveryCopyQuiet = 300;
    // The map check after an Open starts this long after it; Opens in quick succession check
    // only the last file.
    static constexpr int MapCheckDelay = 250;  // milliseconds
    // Writes the level's recovery copy now, if it is unsaved and the copy does not hold the last
    // change, and returns once it is written. The benchmarks and tests call it.
    void WriteRecoveryCopyNow();
    // The part of writing a recovery copy that stays on this thread: the copy of the level
    // handed to the writer. For the benchmarks.
    TRecoveryLevel RecoveryLevel() const;

    // Runs a file dialog and gives the chosen file, or nothing when the user cancels. Tests put
    // their own here to choose a file without a modal dialog.
    std::function<std::optional<QString>(QFileDialog&)> RunFileDialog;

    // Given a map file's old bytes before a save replaces them, and before a save written in
    // place (where the folder takes no new files) writes over them; not when they are the bytes
    // the save writes. A throw stops a save in place with the file untouched; a save that
    // replaces the file in one step goes on, and the status bar shows the reason. The place of
    // the store of earlier versions; empty: nothing is kept.
    TBackUpOldFile BackUpOldFile;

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
    QAction* acExit;  // Ctrl+Q, not in the menu
    QAction* miRecover;
    QAction* miEarlierVersions;
    QAction* miUndo;
    QAction* miRedo;
    QAction* miCopy;
    QAction* miCut;
    QAction* miPaste;
    QAction* miReplaceTile;
    QAction* miHistory;
    QAction* ViewMapAsText1;
    QAction* miTileCounts;
    QAction* miConflicts;
    QAction* miNextConflict;
    QAction* miPreviousConflict;
    QAction* miAbout;
    QAction* miZoomIn;
    QAction* miZoomOut;
    QAction* miActualSize;
    QAction* miSelectAll;
    // The Tools menu and the tool bar share these; each has a one-letter key that works wherever
    // the focus is in the window but in a text field.
    QAction* miSelectTool;
    QAction* miBrush;
    QAction* miRectangle;
    QAction* miFill;
    QAction* miEraser;
    QAction* miStamp;
    QActionGroup* agTools;
    QToolBar* tbTools;
    QAction* miFitLevel;
    QAction* miOverview;  // checked while the overview shows
    QAction* miTiles;     // checked while the tile grid shows
    TDrawGrid* dgLevel;
    // The panels that dock beside or below the grid, each made when first shown: the whole level
    // at a glance; every tile as a picture, one click away.
    QDockWidget* frmOverview = nullptr;
    QDockWidget* frmTiles = nullptr;
    TImageGrid* igTiles = nullptr;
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
    QLabel* stModified;        // "modified" while the level differs from its saved state
    QLabel* stConflicts;       // "3 unresolved conflicts" while git's merge left some
    TImageList ilTiles{32, 32};
    TImageList ilTerrain{32, 32};
    TImageList ilBackgrounds{77, 77};
    QFileDialog* sdSave = nullptr;            // made on first use: SaveDialog()
    QFileDialog* odOpen = nullptr;            // OpenDialog()
    TfrmTileCounts* frmTileCounts = nullptr;  // made on first use of View > Tile Counts
    TfrmConflicts* frmConflicts = nullptr;    // made on first use of View > Conflicts

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The window offers no menu to hide its tool bar, which nothing would bring back.
    QMenu* createPopupMenu() override { return nullptr; }
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  public:
    // Hands the grid the window's painting of the level's cells: the cell images it copies
    // (dgLevelCellImage), and dgLevelDrawCell, which paints the same. Benchmarks that put
    // counting handlers there restore them.
    void ConnectGridPainting();

  private:
    // The window's work lives in rooms of its own, each a source file of this class:
    //   Editor.cpp                 building the window, and the commands' wiring
    //   EditorTools.cpp            the pointer tools (one table) and their gestures
    //   EditorPropertiesPanel.cpp  the properties panel as a view of the level
    //   EditorGridView.cpp         the grid's painting, Show, zoom, overview, tile counts
    //   EditorStatusBar.cpp        the status bar's notice and fields
    //   EditorMapFiles.cpp         file dialogs, the roads of Open and Save, the map as text
    //   EditorUnsavedWork.cpp      the modified state, recovery copies, earlier versions
    //   EditorConflicts.cpp        the conflicts git's merge left in an opened level

    // ---- Building the window (Editor.cpp) ----
    void CreateMenus();
    void CreateGridArea();
    // The docks' area around the grid, and a dock in it: `content` under `title`, first docked
    // at `area`; closing it unchecks `toggle` and runs `closed`.
    void CreateDockArea();
    QDockWidget* NewDock(const QString& title, const QString& name, QWidget* content,
                         Qt::DockWidgetArea area, QAction* toggle,
                         std::function<void()> closed = {});
    void DockInGridArea(QDockWidget* dock, Qt::DockWidgetArea area, QWidget* focusable);
    void DockClosed(QObject* dock);
    // The grid and its docks: a main window of their own in the grid's place of the layout.
    QMainWindow* FGridArea = nullptr;
    struct TDockCommand {
        QDockWidget* Dock;
        QAction* Toggle;
        std::function<void()> Closed;
    };
    std::vector<TDockCommand> FDockCommands;
    void CreatePalettePanel();
    void LoadPictures();
    // New Level's steps, once the level before is kept.
    void MakeNewLevel();
    // After a modal window of this one has closed.
    void TakeKeyboardBack();
    // Says the newest history entry to assistive tools, once (Show calls it).
    void AnnounceChange();
    std::uint64_t FAnnouncedEntries = 0;  // the history's Added() when last said

    // ---- The pointer tools (EditorTools.cpp) ----
    void CreateTools();
    QAction* ToolAction(TTool tool) const;
    // The palette's chosen tile for a painting tool; with none chosen, a notice and nothing.
    std::optional<int> TileToPaint(const QString& tool);
    // The copied block under the pointer while the Stamp is chosen; none otherwise.
    void ShowStampPreview();
    // A dock of this window, floating as a window of its own.
    bool IsOwnFloatingDock(const QWidget* window) const;
    static bool IsTextField(const QWidget* widget);
    // The tool whose letter `key` is, pressed without modifiers.
    QAction* ToolForKey(const QKeyEvent& key) const;

    // ---- The properties panel (EditorPropertiesPanel.cpp) ----
    void CreatePropertiesPanel();
    void KeepPropertiesWhole();
    // Terrain picture `terrain` into the terrain tile; the palette repaints only when the
    // picture it shows changed.
    void ShowTerrain(int terrain);
    // Brings the width and height fields to what leaving them does: the level a writer reads
    // from them is the one the grid shows.
    void SettleSizeFields();

    // ---- The view (EditorGridView.cpp) ----
    // Shows what a document operation changed: the grid's counts and selection, the changed
    // cells repainted at once (RedrawCell) or every cell in view (Refresh), the availability of
    // Undo, Redo and Paste, and any notice. The one place that paints the grid and sets those
    // commands' states.
    void Show(const TLevelChange& change);
    void ShowTileCounts();
    // The overview's rectangle around the cells the grid shows.
    void ShowViewInOverview();

    // ---- The status bar (EditorStatusBar.cpp) ----
    void CreateStatusBar();
    // The status bar's fields and the zoom commands' states; none of them repaints the grid.
    void ShowPointerCell(int col, int row);
    void ShowSelectionSize();
    void ShowZoom();
    void ShowFileName();
    void ShowModified();

    // ---- Map files (EditorMapFiles.cpp) ----
    QFileDialog* NewMapFileDialog(const QString& caption);
    QFileDialog& SaveDialog();
    QFileDialog& OpenDialog();
    void StartInMapFolder(QFileDialog& dialog) const;
    void EndFileDialog(QFileDialog& dialog);
    // Puts a read map into the panel and the grid as Open does.
    void ShowLoadedMap(const TMapFile& map);
    // After an Open: what the map check finds in the bytes the Open read from `path`, in one
    // line of the status bar.
    void NoticeMapFindings(const std::string& path, std::string bytes);
    void CheckOpenedMap();

    // ---- Unsaved work (EditorUnsavedWork.cpp) ----
    // After anything that may have changed what Save would write: the modified mark, and the
    // recovery copy brought up to date within a second.
    void LevelChanged();
    // The mark, and the copy scheduled or removed, for a level that is or is not modified.
    void ShowLevelState(bool modified);
    void ScheduleRecoveryCopy();
    void RecoveryTimerFire();
    void RecoveryReported(const QString& failure);
    // The editor leaves the level (New Level, Open, a drop, Exit): an unsaved level's copy is
    // brought up to date and stays for recovery; a saved level's goes.
    void KeepRecoveryCopy();
    // The level is now what Save would have written: no copy is needed.
    void MarkSaved();
    // Runs `replace`, which puts another level into the window, without judging the states it
    // passes through; then `saved` tells whether the new level is its saved state.
    void ReplaceLevel(const std::function<void()>& replace, bool saved);
    void NoticeRecoverable();

    // ---- Conflicts (EditorConflicts.cpp) ----
    // View's conflict commands and the status bar's conflict count.
    void CreateConflictCommands();
    // After an Open: the conflicts of a level git holds unmerged, from git's three versions of
    // it; none for any other level.
    void FindConflicts(const std::string& path);
    void ClearConflicts();
    // The list, the grid's outlines, the status bar's count and the commands' states.
    void ShowConflicts();
    void ChooseConflict(int item);
    void StepConflict(int direction);
    // Ours' or theirs' values at conflict `item` (-1: at every one still open), one change.
    void TakeConflictSide(int item, bool theirs);

    TLevelDocument FDocument;
    TCellPos FPointerCell{-1, -1};  // the cell under the pointer; column -1 over none
    QTimer* FNoticeTimer = nullptr;
    std::string FFilePath;   // the system's bytes
    QString FLastMapFolder;  // of the last map file this run worked on, for the file dialogs
    TCellImages FCellImages{ilTiles};  // the grid's cells, and the overview's
    TTool FTool = TTool::Select;
    bool FPlaced = false;             // asked for its place on the screen
    bool FShowingProperties = false;  // the panel is being given the document's properties
    // The title as typed when it holds a character no byte of a map file stands for (the
    // document holds "?" there): Save refuses it. Empty otherwise.
    QString FUnwritableTitle;
    // The end of a title longer than the field shows (ShownTitleLength): kept as it is after
    // whatever the field holds.
    QString FTitleTail;

    bool FModified = false;
    int FReplacing = 0;             // while a level is being put in: no change is judged
    bool FCopyStale = false;        // the unsaved level has a change its copy does not hold
    bool FHasCopy = false;          // a copy of this level is written or on its way
    bool FRecoveryFailing = false;  // the last write failed, and the status bar said so
    qint64 FStaleSince = 0;         // FClock's time of the first change the copy lacks
    qint64 FLastCopyWrite = -RecoveryCopyDelay;
    QElapsedTimer FClock;
    QTimer* FRecoveryTimer = nullptr;
    int FOpenCount = 0;      // Opens so far, so a late check result of an earlier one is dropped
    std::string FOpenedMap;  // the file the check is to look at
    std::shared_ptr<const std::string> FOpenedBytes;  // its bytes, as the Open read them
    QTimer* FCheckTimer = nullptr;
    std::unique_ptr<TRecoveryWriter> FRecovery;
    std::unique_ptr<TLevelConflicts> FConflicts;  // of the level opened, when git left some
    int FConflictChosen = -1;
};

}  // namespace lodeforge
