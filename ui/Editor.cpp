#include "ui/Editor.h"

#include <QAbstractSpinBox>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QDockWidget>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "common/GridRect.h"
#include "common/IntegerText.h"
#include "mapio/FileNames.h"
#include "mapio/RecoveryStore.h"
#include "resources/Pictures.h"
#include "ui/About.h"
#include "ui/AccessibleNames.h"
#include "ui/ErrorHandler.h"
#include "ui/FormFont.h"
#include "ui/HistoryDialog.h"
#include "ui/MapFileDrop.h"
#include "ui/ReplaceTileDialog.h"
#include "ui/WindowPlace.h"
#include "widgets/EditKeys.h"
#include "widgets/ImageListBox.h"
#include "widgets/LabeledEdit.h"
#include "widgets/Overview.h"
#include "widgets/SpinEdit.h"

namespace lodeforge {

namespace {

// The designed size of the window's client area below the menu bar.
constexpr int ClientWidth = 858;
constexpr int ClientHeight = 581;

// A shortcut as the menu shows it: modifier names "Shift+" and "Ctrl+", in that order.
QString ShortcutCaption(const QKeySequence& sequence) {
    const QKeyCombination key = sequence[0];
    QString caption;
    if (key.keyboardModifiers() & Qt::ShiftModifier) {
        caption += QStringLiteral("Shift+");
    }
    if (key.keyboardModifiers() & Qt::ControlModifier) {
        caption += QStringLiteral("Ctrl+");
    }
    return caption + QKeySequence(key.key()).toString(QKeySequence::PortableText);
}

}  // namespace

TBrineholdEditor::TBrineholdEditor(QWidget* parent) : QMainWindow(parent) {
    // The recovery copies are written on the writer's thread, which reports back to this one.
    FClock.start();
    FRecovery = std::make_unique<TRecoveryWriter>(RecoveryFolder(), [this](const QString& failure) {
        QMetaObject::invokeMethod(
            this, [this, failure] { RecoveryReported(failure); }, Qt::QueuedConnection);
    });
    FRecoveryTimer = new QTimer(this);
    FRecoveryTimer->setSingleShot(true);
    connect(FRecoveryTimer, &QTimer::timeout, this, Guarded([this] { RecoveryTimerFire(); }));
    FCheckTimer = new QTimer(this);
    FCheckTimer->setSingleShot(true);
    connect(FCheckTimer, &QTimer::timeout, this, Guarded([this] { CheckOpenedMap(); }));
    setWindowTitle(ApplicationTitle);
    setFont(FormFont());
    ilTiles.SetBlendColour(QApplication::palette().color(QPalette::Active, QPalette::Highlight));
    LoadPictures();

    auto* client = new QWidget(this);
    auto* layout = new QGridLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(client);
    CreateGridArea();
    CreatePalettePanel();
    CreatePropertiesPanel();
    KeepPropertiesWhole();
    // The menu bar's first question goes to the session bus, which the program starts
    // connecting to on a thread of its own (lodeforge_v1.cpp): built last, the menu bar finds
    // the connection made instead of waiting for it.
    CreateMenus();
    CreateStatusBar();
    CreateConflictCommands();
    layout->addWidget(FGridArea, 0, 0);
    layout->addWidget(Panel1, 0, 1);
    layout->addWidget(Panel2, 1, 0, 1, 2);
    layout->setRowStretch(0, 1);
    layout->setColumnStretch(0, 1);

    setTabOrder(dgLevel, lbTiles);
    setTabOrder(lbTiles, btnClear);
    setTabOrder(btnClear, leTitle);
    setTabOrder(leTitle, cbTerrainType);
    setTabOrder(cbTerrainType, cbBackground);
    setTabOrder(cbBackground, cbWaterType);
    setTabOrder(cbWaterType, seWidth);
    setTabOrder(seWidth, seHeight);

    RunFileDialog = [this](QFileDialog& dialog) -> std::optional<QString> {
        for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
            completer->setCompletionMode(QCompleter::PopupCompletion);
        }
        const int result = dialog.exec();
        EndFileDialog(dialog);
        if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return std::nullopt;
        }
        return dialog.selectedFiles().constFirst();
    };

    // The fields claim some of the menu's keys; the window takes them back (eventFilter).
    qApp->installEventFilter(this);
    // A map file dropped onto the window opens as File > Open would.
    new TMapFileDrop(this, [this](const QString& file) { RunCommand([&] { LoadMap(file); }); });
    // What Save writes besides the cells and the size: each field's change is the document's
    // command, judged as it is made.
    connect(leTitle, &QLineEdit::textChanged, this, Guarded([this] { leTitleChange(); }));
    connect(cbTerrainType, &QComboBox::currentIndexChanged, this,
            Guarded([this] { cbTerrainTypeChange(); }));
    connect(cbBackground, &QComboBox::currentIndexChanged, this,
            Guarded([this] { cbBackgroundChange(); }));
    connect(cbWaterType, &QComboBox::currentIndexChanged, this,
            Guarded([this] { cbWaterTypeChange(); }));

    NameForAssistiveTools(*this);
    cbTerrainType->setFocus();
    // The tool bar and the status bar add to the designed size, so the grid keeps its designed
    // area.
    resize(ClientWidth, ClientHeight + menuBar()->sizeHint().height() +
                            tbTools->sizeHint().height() + sbStatus->sizeHint().height());
    FormCreate();
    NoticeRecoverable();
}

TBrineholdEditor::~TBrineholdEditor() {
    qApp->removeEventFilter(this);
    // The copy is brought up to date and kept while every widget it is read from still exists.
    RunCommand([this] { KeepRecoveryCopy(); });
    FRecovery.reset();
}

void TBrineholdEditor::LoadPictures() {
    AddTilePictures(ilTiles);
    AddTerrainPictures(ilTerrain);
    AddBackgroundPictures(ilBackgrounds);
}

void TBrineholdEditor::CreateMenus() {
    const auto addItem = [this](QMenu* menu, const QString& caption, const QKeySequence& key,
                                void (TBrineholdEditor::*handler)()) {
        QAction* action = menu->addAction(caption);
        if (!key.isEmpty()) {
            // The text after the tab is what the menu shows beside the caption.
            action->setText(caption + u'\t' + ShortcutCaption(key));
            action->setShortcut(key);
            action->setShortcutContext(Qt::WindowShortcut);
        }
        connect(action, &QAction::triggered, this,
                Guarded([this, handler] { (this->*handler)(); }));
        return action;
    };
    mnuFile = menuBar()->addMenu(QStringLiteral("File"));
    miNew = addItem(mnuFile, QStringLiteral("New Level"), QKeySequence(QStringLiteral("Ctrl+N")),
                    &TBrineholdEditor::miNewClick);
    miOpen = addItem(mnuFile, QStringLiteral("Open"), QKeySequence(QStringLiteral("Ctrl+O")),
                     &TBrineholdEditor::miOpenClick);
    miSave = addItem(mnuFile, QStringLiteral("Save"), QKeySequence(QStringLiteral("Ctrl+S")),
                     &TBrineholdEditor::miSaveClick);
    miSaveAs =
        addItem(mnuFile, QStringLiteral("Save As..."), QKeySequence(QStringLiteral("Ctrl+Shift+S")),
                &TBrineholdEditor::miSaveAsClick);
    mnuFile->addSeparator();
    miRecover = addItem(mnuFile, QStringLiteral("Recover Unsaved Work..."), {},
                        &TBrineholdEditor::miRecoverClick);
    miEarlierVersions = addItem(mnuFile, QStringLiteral("Earlier Versions..."), {},
                                &TBrineholdEditor::miEarlierVersionsClick);
    mnuFile->addSeparator();
    miExit = addItem(mnuFile, QStringLiteral("Exit"), {}, &TBrineholdEditor::miExitClick);
    // Ctrl+Q ends the editor as Exit does: a key of the window's own, beside the menu, whose
    // Exit item stays without a shortcut.
    acExit = new QAction(QStringLiteral("Exit"), this);
    acExit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    acExit->setShortcutContext(Qt::WindowShortcut);
    addAction(acExit);
    connect(acExit, &QAction::triggered, this, Guarded([this] { miExitClick(); }));

    mnuEdit = menuBar()->addMenu(QStringLiteral("Edit"));
    miUndo = addItem(mnuEdit, QStringLiteral("Undo"), QKeySequence(QStringLiteral("Ctrl+Z")),
                     &TBrineholdEditor::miUndoClick);
    miRedo = addItem(mnuEdit, QStringLiteral("Redo"), QKeySequence(QStringLiteral("Ctrl+Shift+Z")),
                     &TBrineholdEditor::miRedoClick);
    mnuEdit->addSeparator();
    miCopy = addItem(mnuEdit, QStringLiteral("Copy"), QKeySequence(QStringLiteral("Ctrl+C")),
                     &TBrineholdEditor::miCopyClick);
    miCut = addItem(mnuEdit, QStringLiteral("Cut"), QKeySequence(QStringLiteral("Ctrl+X")),
                    &TBrineholdEditor::miCutClick);
    miPaste = addItem(mnuEdit, QStringLiteral("Paste"), QKeySequence(QStringLiteral("Ctrl+V")),
                      &TBrineholdEditor::miPasteClick);
    miSelectAll =
        addItem(mnuEdit, QStringLiteral("Select All"), QKeySequence(QStringLiteral("Ctrl+A")),
                &TBrineholdEditor::miSelectAllClick);
    mnuEdit->addSeparator();
    miReplaceTile =
        addItem(mnuEdit, QStringLiteral("Replace Tile..."), QKeySequence(QStringLiteral("Ctrl+H")),
                &TBrineholdEditor::miReplaceTileClick);
    miHistory =
        addItem(mnuEdit, QStringLiteral("History..."), {}, &TBrineholdEditor::miHistoryClick);
    mnuEdit->addSeparator();
    ViewMapAsText1 = addItem(mnuEdit, QStringLiteral("View Map As Text"), {},
                             &TBrineholdEditor::ViewMapAsText1Click);
    miUndo->setEnabled(false);
    miRedo->setEnabled(false);
    miPaste->setEnabled(false);

    mnuView = menuBar()->addMenu(QStringLiteral("View"));
    miZoomIn = addItem(mnuView, QStringLiteral("Zoom In"), QKeySequence(QStringLiteral("Ctrl+=")),
                       &TBrineholdEditor::miZoomInClick);
    // Ctrl++ too, where "+" is typed with Shift or on the keypad.
    miZoomIn->setShortcuts(
        {QKeySequence(QStringLiteral("Ctrl+=")), QKeySequence(QStringLiteral("Ctrl++"))});
    miZoomOut = addItem(mnuView, QStringLiteral("Zoom Out"), QKeySequence(QStringLiteral("Ctrl+-")),
                        &TBrineholdEditor::miZoomOutClick);
    miActualSize =
        addItem(mnuView, QStringLiteral("Actual Size"), QKeySequence(QStringLiteral("Ctrl+0")),
                &TBrineholdEditor::miActualSizeClick);
    miFitLevel =
        addItem(mnuView, QStringLiteral("Fit Level"), QKeySequence(QStringLiteral("Ctrl+9")),
                &TBrineholdEditor::miFitLevelClick);
    mnuView->addSeparator();
    miOverview =
        addItem(mnuView, QStringLiteral("Overview"), {}, &TBrineholdEditor::miOverviewClick);
    miOverview->setCheckable(true);
    miTileCounts =
        addItem(mnuView, QStringLiteral("Tile Counts"), {}, &TBrineholdEditor::miTileCountsClick);
    miTileCounts->setCheckable(true);
    miTiles = addItem(mnuView, QStringLiteral("Tiles"), {}, &TBrineholdEditor::miTilesClick);
    miTiles->setCheckable(true);

    CreateTools();

    mnuHelp = menuBar()->addMenu(QStringLiteral("Help"));
    miAbout = addItem(mnuHelp, QStringLiteral("About"), {}, &TBrineholdEditor::miAboutClick);
}

void TBrineholdEditor::CreateGridArea() {
    CreateDockArea();
    dgLevel = new TDrawGrid(FGridArea);
    FGridArea->setCentralWidget(dgLevel);
    dgLevel->setObjectName(QStringLiteral("dgLevel"));
    dgLevel->SetColCount(NewLevelSize);
    dgLevel->SetRowCount(NewLevelSize);
    dgLevel->setMinimumSize(1, 1);
    ConnectGridPainting();
    connect(dgLevel, &TDrawGrid::PointerCellChanged, this, &TBrineholdEditor::ShowPointerCell);
    connect(dgLevel, &TDrawGrid::SelectionChanged, this, &TBrineholdEditor::ShowSelectionSize);
    connect(dgLevel, &TDrawGrid::ZoomChanged, this, &TBrineholdEditor::ShowZoom);
    connect(dgLevel, &TDrawGrid::ViewChanged, this, &TBrineholdEditor::ShowViewInOverview);
    connect(dgLevel, &TDrawGrid::KeyReleased, this, [this](int key, Qt::KeyboardModifiers shift) {
        RunCommand([&] { dgLevelKeyUp(key, shift); });
    });
    connect(dgLevel, &TDrawGrid::KeyPressed, this, [this](int key, Qt::KeyboardModifiers shift) {
        RunCommand([&] { dgLevelKeyDown(key, shift); });
    });
    connect(dgLevel, &TDrawGrid::StrokeBegun, this,
            [this](int col, int row) { RunCommand([&] { dgLevelStrokeBegun(col, row); }); });
    connect(dgLevel, &TDrawGrid::StrokeCrossed, this, [this](const std::vector<QPoint>& cells) {
        RunCommand([&] { dgLevelStrokeCrossed(cells); });
    });
    connect(dgLevel, &TDrawGrid::StrokeEnded, this,
            [this] { RunCommand([&] { dgLevelStrokeEnded(); }); });
    connect(dgLevel, &TDrawGrid::RectangleDragged, this, [this](const TGridRect& cells) {
        RunCommand([&] { dgLevelRectangleDragged(cells); });
    });
    connect(dgLevel, &TDrawGrid::CellClicked, this,
            [this](int col, int row) { RunCommand([&] { dgLevelCellClicked(col, row); }); });
    connect(dgLevel, &TDrawGrid::CellRightClicked, this,
            [this](int col, int row) { RunCommand([&] { dgLevelCellRightClicked(col, row); }); });
}

void TBrineholdEditor::ConnectGridPainting() {
    dgLevel->SetOnDrawCell(
        [this](QPainter& canvas, int col, int row, const QRect& rect, TGridDrawState state) {
            dgLevelDrawCell(canvas, col, row, rect, state);
        });
    dgLevel->SetOnCellImage([this](int col, int row, TGridDrawState state) -> const QImage& {
        return dgLevelCellImage(col, row, state);
    });
    dgLevel->SetOnCellColours([this](const TGridRect& cells, TGridDrawState state, QImage& into,
                                     QPoint at) { dgLevelCellColours(cells, state, into, at); });
}

void TBrineholdEditor::CreatePalettePanel() {
    Panel1 = new QFrame(centralWidget());
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(1);
    Panel1->setFixedWidth(227);

    Label6 = new QLabel(QStringLiteral("Double click an image to set a tile"), Panel1);
    Label6->setAlignment(Qt::AlignCenter);
    Label6->setFixedHeight(19);

    lbTiles = new TImageListBox(Panel1);
    lbTiles->SetImages(&ilTiles);
    for (const TPaletteEntry& entry : Palette) {
        lbTiles->AddItem(
            QString::fromUtf8(entry.Text.data(), static_cast<qsizetype>(entry.Text.size())),
            entry.ImageIndex);
    }
    connect(lbTiles, &TImageListBox::DoubleClicked, this, Guarded([this] { lbTilesDblClick(); }));
    connect(lbTiles, &TImageListBox::EnterPressed, this, Guarded([this] { lbTilesDblClick(); }));

    Panel3 = new QFrame(Panel1);
    Panel3->setFixedHeight(41);
    btnClear = new QPushButton(QStringLiteral("Clear Selection"), Panel3);
    btnClear->setGeometry(62, 8, 100, 25);
    connect(btnClear, &QPushButton::clicked, this, Guarded([this] { btnClearClick(); }));

    auto* column = new QVBoxLayout(Panel1);
    column->setContentsMargins(1, 1, 1, 1);  // inside the raised edge
    column->setSpacing(0);
    column->addSpacing(5);
    column->addWidget(Label6);
    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(5, 0, 5, 0);
    middle->addWidget(lbTiles);
    column->addLayout(middle, 1);
    column->addWidget(Panel3);
}

// ---- The window's own commands ----

void TBrineholdEditor::FormCreate() {
    NewLevel();
    setWindowIcon(ApplicationIcon());
}

// The program's other windows (message boxes, the map as text, the file dialogs) show the
// application's icon, which is this window's. It is set once this window has its place on the
// display: set before, Qt would send the icon's 90,000 pixels to the display twice, once as the
// application's and once as the window's own.
//
// The window asks for its place on the screen when it is first shown, with its size laid out.
void TBrineholdEditor::showEvent(QShowEvent* event) {
    if (!FPlaced && !event->spontaneous()) {
        FPlaced = true;
        if (const QScreen* shown = screen()) {
            move(WindowPlaceOn(frameGeometry().size(), shown->geometry(),
                               shown->availableGeometry()));
        }
    }
    QMainWindow::showEvent(event);
    if (QApplication::windowIcon().isNull()) {
        QApplication::setWindowIcon(windowIcon());
    }
}

void TBrineholdEditor::NewLevel() {
    KeepRecoveryCopy();
    ReplaceLevel([this] { MakeNewLevel(); }, true);
}

void TBrineholdEditor::MakeNewLevel() {
    const TWholeLevelChange fresh =
        FDocument.NewLevel(dgLevel->Selection(), {dgLevel->Col(), dgLevel->Row()});
    ShowProperties();
    Show(fresh.Change);
    if (!FFilePath.empty()) {
        FLastMapFolder = ShownFileName(FolderOf(AbsolutePath(FFilePath)));
    }
    FFilePath.clear();
    ShowFileName();
    ClearConflicts();
}

void TBrineholdEditor::NewLevelAs(const std::string& path) {
    NewLevel();
    FFilePath = path;
    ShowFileName();
}

void TBrineholdEditor::miNewClick() {
    NewLevel();
}

void TBrineholdEditor::miExitClick() {
    close();
}

// Closing asks nothing: an unsaved level stays in its recovery copy.
void TBrineholdEditor::closeEvent(QCloseEvent* event) {
    RunCommand([this] { KeepRecoveryCopy(); });
    QMainWindow::closeEvent(event);
}

void TBrineholdEditor::miAboutClick() {
    ShowAbout(this);
    TakeKeyboardBack();
}

// Not every window system hands the activation back when a modal window closes (none does
// without a window manager, nor the offscreen platform); without it the menu's shortcuts do
// nothing until the user clicks into the window.
void TBrineholdEditor::TakeKeyboardBack() {
    activateWindow();
    // The window manager can hand the keyboard back while the dialog that had it is still
    // closing and this window still counts as blocked by it: Qt then takes no note of it, and
    // no window of the program is active as Qt, and a screen reader, see it (the focus would
    // seem to stay in the hidden dialog), though the keys come here. Once the dialog has gone,
    // the window takes what it was given, with the focus on the control that had it.
    QTimer::singleShot(0, this, [this] {
        if (QApplication::activeWindow() == nullptr && isVisible() && !isMinimized()) {
            QApplication::setActiveWindow(this);
        }
    });
}

// The menu's shortcuts act on the level wherever the focus is in this window. A focused field
// would claim some of them (Ctrl+C, Ctrl+Z, ...) for its own text, and the key of a disabled
// command would fall through to it; both are stopped here.
//
// The tools' letters choose their tools wherever the focus is in the window or its docks, but in
// a text field, where they are text: in the palette and the tile grid they win over the
// type-ahead (the other letters keep it). In the grid they are its own shortcuts.
bool TBrineholdEditor::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Close) {
        DockClosed(watched);
        return false;
    }
    // The overview floating in a window of its own takes the keyboard when that is activated.
    if (type == QEvent::WindowActivate && watched == frmOverview && frmOverview->isFloating()) {
        ovLevel->setFocus(Qt::ActiveWindowFocusReason);
        return false;
    }
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (type == QEvent::KeyPress && widget != nullptr &&
        (widget->window() == this || IsOwnFloatingDock(widget->window())) && !IsTextField(widget)) {
        if (QAction* tool = ToolForKey(*static_cast<QKeyEvent*>(event))) {
            tool->trigger();
            return true;
        }
    }
    if (widget != nullptr && IsOwnFloatingDock(widget->window())) {
        // A floating dock has no commands of its own: the window's keys work there too.
        if (type != QEvent::KeyPress) {
            return false;
        }
        QAction* action = WindowShortcutFor(this, *static_cast<QKeyEvent*>(event));
        if (action == nullptr) {
            return false;
        }
        if (action->isEnabled()) {
            action->trigger();
        }
        return true;
    }
    if (widget == nullptr || widget->window() != this) {
        return false;
    }
    const QAction* action = WindowShortcutFor(this, *static_cast<QKeyEvent*>(event));
    if (action == nullptr) {
        return false;
    }
    if (type == QEvent::ShortcutOverride) {
        event->ignore();  // not the field's: let the shortcut run
    }
    return true;  // a key press reaching here belongs to a disabled command: it does nothing
}

bool TBrineholdEditor::IsOwnFloatingDock(const QWidget* window) const {
    if (qobject_cast<const QDockWidget*>(window) == nullptr) {
        return false;
    }
    for (const QWidget* parent = window->parentWidget(); parent != nullptr;
         parent = parent->parentWidget()) {
        if (parent == this) {
            return true;
        }
    }
    return false;
}

// Where a letter is text: the title, the size fields, any line or text editor.
bool TBrineholdEditor::IsTextField(const QWidget* widget) {
    if (const auto* chooser = qobject_cast<const QComboBox*>(widget)) {
        return chooser->isEditable();
    }
    return qobject_cast<const QLineEdit*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
           qobject_cast<const QTextEdit*>(widget) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(widget) != nullptr;
}

QAction* TBrineholdEditor::ToolForKey(const QKeyEvent& key) const {
    if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key.isAutoRepeat()) {
        return nullptr;
    }
    const QKeySequence pressed(key.key());
    for (QAction* tool : agTools->actions()) {
        if (tool->shortcut() == pressed) {
            return tool;
        }
    }
    return nullptr;
}

// ---- Undo ----

void TBrineholdEditor::TakeUndoSnapshot() {
    Show(FDocument.TakeUndoSnapshot());
}

void TBrineholdEditor::miUndoClick() {
    Show(FDocument.Undo());
}

void TBrineholdEditor::miRedoClick() {
    Show(FDocument.Redo());
}

// ---- Cell editing ----

void TBrineholdEditor::lbTilesDblClick() {
    const int position = lbTiles->ItemIndex();
    Show(FDocument.PlaceTile(dgLevel->Selection(), position));
    if (!IsSingleInstanceTile(position)) {
        dgLevel->setFocus();  // after a single-instance tile the palette keeps the focus
    }
}

void TBrineholdEditor::btnClearClick() {
    Show(FDocument.Clear(dgLevel->Selection()));
}

void TBrineholdEditor::dgLevelKeyUp(int key, Qt::KeyboardModifiers /*shift*/) {
    if (key == Qt::Key_Delete) {
        btnClearClick();
    }
}

// Enter and Space place the tile as a double-click in the palette does.
void TBrineholdEditor::dgLevelKeyDown(int key, Qt::KeyboardModifiers shift) {
    const bool placing = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    if (placing && (shift & ~Qt::KeypadModifier) == Qt::NoModifier) {
        lbTilesDblClick();
    }
}

void TBrineholdEditor::miSelectAllClick() {
    dgLevel->SetSelection(TGridRect{0, 0, dgLevel->ColCount() - 1, dgLevel->RowCount() - 1});
}

// ---- Block clipboard ----

void TBrineholdEditor::miCopyClick() {
    Show(FDocument.Copy(dgLevel->Selection()));
    ShowStampPreview();  // the Stamp's block is the copied one
}

// A Copy that fails ends the Cut before any cell is cleared. The cells go as Clear Selection
// empties them; the history lists the change as the Cut it is.
void TBrineholdEditor::miCutClick() {
    miCopyClick();
    Show(FDocument.Clear(dgLevel->Selection(), "Cut"));
}

void TBrineholdEditor::miPasteClick() {
    Show(FDocument.Paste(dgLevel->Selection()));
}

// ---- Replace and the history ----

// The dialog opens on the tile of the selection's top-left cell, to be replaced by the
// palette's chosen tile, in a selection of more than one cell or else the whole level.
void TBrineholdEditor::miReplaceTileClick() {
    const TGridRect selection = dgLevel->Selection();
    const TLevelGrid& level = FDocument.Level();
    const int from =
        level.Contains(selection.Left, selection.Top) ? level[selection.Left][selection.Top] : -1;
    const bool inSelection = selection.Width() * selection.Height() > 1;
    TfrmReplaceTile dialog(this, ilTiles, from, lbTiles->ItemIndex(), inSelection);
    const int result = dialog.exec();
    TakeKeyboardBack();
    if (result != QDialog::Accepted) {
        return;
    }
    const TGridRect area = dialog.WholeLevel()
                               ? TGridRect{0, 0, dgLevel->ColCount() - 1, dgLevel->RowCount() - 1}
                               : selection;
    Show(FDocument.ReplaceTile(area, dialog.From(), dialog.To()));
    const long long changed = FDocument.History().Newest(0).CellsChanged;
    ShowNotice(changed == 0 ? QStringLiteral("Replace changed no cell")
                            : QStringLiteral("Replaced: %1 changed")
                                  .arg(QString::fromStdString(CellCount(changed))));
}

void TBrineholdEditor::miHistoryClick() {
    TfrmHistory dialog(this, FDocument.History());
    const int result = dialog.exec();
    TakeKeyboardBack();
    if (result != QDialog::Accepted || !dialog.Chosen()) {
        return;
    }
    ReturnTo(*dialog.Chosen());
}

void TBrineholdEditor::ReturnTo(int index) {
    Show(FDocument.ReturnTo(index));
    ShowNotice(QString::fromStdString(FDocument.History().Newest(0).What));
}

}  // namespace lodeforge
