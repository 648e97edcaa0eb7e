#include "ui/Editor.h"

#include <QAbstractItemView>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QThreadPool>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>

#include "common/GridRect.h"
#include "document/CellPicture.h"
#include "mapformat/FramedMapText.h"
#include "mapformat/MapCheck.h"
#include "mapformat/MapFile.h"
#include "mapformat/TitleText.h"
#include "mapio/EarlierVersions.h"
#include "mapio/FileNames.h"
#include "mapio/ReadMapBytes.h"
#include "mapio/RecoveryStore.h"
#include "mapio/WriteMapBytes.h"
#include "resources/Pictures.h"
#include "ui/About.h"
#include "ui/AccessibleNames.h"
#include "ui/ErrorHandler.h"
#include "ui/FormFont.h"
#include "ui/HistoryDialog.h"
#include "ui/KeptLevels.h"
#include "ui/MapFileDrop.h"
#include "ui/ReplaceTileDialog.h"
#include "ui/TextMap.h"
#include "ui/TileCountsWindow.h"
#include "ui/TileNames.h"
#include "ui/WindowPlace.h"
#include "widgets/CellPainter.h"
#include "widgets/EditKeys.h"
#include "widgets/ElidedLabel.h"
#include "widgets/ImageListBox.h"
#include "widgets/LabeledEdit.h"
#include "widgets/Overview.h"
#include "widgets/SpinEdit.h"

namespace lodeforge {

namespace {

// The designed size of the window's client area below the menu bar.
constexpr int ClientWidth = 858;
constexpr int ClientHeight = 581;

// Map text is bytes, one character each, read as Windows-1252 (TitleText), so any title comes
// back as the bytes it was read from.
QString TextOfBytes(const std::string& bytes) {
    return QString::fromStdU16String(TitleText(bytes));
}

// The title field lets in only characters a map file holds; should another get there some other
// way, the save is refused rather than writing it as "?".
std::string TitleBytesOf(const QString& title) {
    const std::optional<std::string> bytes = TitleBytes(title.toStdU16String());
    if (!bytes) {
        throw std::runtime_error(QStringLiteral("The title \"%1\" cannot be written: a map file "
                                                "holds only Windows-1252 characters")
                                     .arg(title)
                                     .toStdString());
    }
    return *bytes;
}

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
    layout->addWidget(dgLevel, 0, 0);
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
    // What Save writes besides the cells and the size: each change is judged as it is made.
    const auto changed = Guarded([this] { LevelChanged(); });
    connect(leTitle, &QLineEdit::textChanged, this, changed);
    for (QComboBox* chooser : {cbTerrainType, cbBackground, cbWaterType}) {
        connect(chooser, &QComboBox::currentIndexChanged, this, changed);
    }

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

    CreateTools();

    mnuHelp = menuBar()->addMenu(QStringLiteral("Help"));
    miAbout = addItem(mnuHelp, QStringLiteral("About"), {}, &TBrineholdEditor::miAboutClick);
}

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
    const auto addTool = [this](TTool tool, const QString& caption, const QString& picture,
                                Qt::Key key, const QString& tip) {
        QAction* action = mnuTools->addAction(
            QIcon(QPixmap::fromImage(CompiledPicture(QStringLiteral("tools/") + picture))),
            caption + u'\t' + QKeySequence(key).toString(QKeySequence::PortableText));
        action->setCheckable(true);
        action->setToolTip(
            QStringLiteral("%1 (%2): %3; a right-click picks a cell's tile")
                .arg(caption, QKeySequence(key).toString(QKeySequence::NativeText), tip));
        action->setShortcut(QKeySequence(key));
        action->setShortcutContext(Qt::WidgetShortcut);
        dgLevel->addAction(action);
        agTools->addAction(action);
        tbTools->addAction(action);
        tbTools->widgetForAction(action)->setFocusPolicy(Qt::NoFocus);
        connect(action, &QAction::triggered, this, Guarded([this, tool] { miToolClick(tool); }));
        return action;
    };
    miSelectTool = addTool(TTool::Select, QStringLiteral("Select"), QStringLiteral("select"),
                           Qt::Key_S, QStringLiteral("press and drag to select cells"));
    miBrush = addTool(TTool::Brush, QStringLiteral("Brush"), QStringLiteral("brush"), Qt::Key_B,
                      QStringLiteral("paint the palette's tile into every cell you drag over"));
    miRectangle =
        addTool(TTool::Rectangle, QStringLiteral("Rectangle"), QStringLiteral("rectangle"),
                Qt::Key_R, QStringLiteral("drag a rectangle and fill it with the palette's tile"));
    miFill = addTool(TTool::Fill, QStringLiteral("Fill"), QStringLiteral("fill"), Qt::Key_F,
                     QStringLiteral("fill the connected cells like the one clicked with the "
                                    "palette's tile"));
    miEraser = addTool(TTool::Eraser, QStringLiteral("Eraser"), QStringLiteral("eraser"), Qt::Key_E,
                       QStringLiteral("empty every cell you drag over"));
    miSelectTool->setChecked(true);
}

QAction* TBrineholdEditor::ToolAction(TTool tool) const {
    switch (tool) {
        case TTool::Select:
            return miSelectTool;
        case TTool::Brush:
            return miBrush;
        case TTool::Rectangle:
            return miRectangle;
        case TTool::Fill:
            return miFill;
        case TTool::Eraser:
            return miEraser;
    }
    return miSelectTool;
}

void TBrineholdEditor::CreateGridArea() {
    dgLevel = new TDrawGrid(centralWidget());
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

void TBrineholdEditor::CreatePropertiesPanel() {
    Panel2 = new QFrame(centralWidget());
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel2->setLineWidth(1);
    Panel2->setFixedHeight(145);

    GroupBox1 = new QGroupBox(QStringLiteral("Level Properties"), Panel2);
    auto* margins = new QVBoxLayout(Panel2);
    margins->setContentsMargins(1 + 5, 1 + 2, 1 + 5, 1 + 5);
    margins->addWidget(GroupBox1);

    leTitle = new TLabeledEdit(GroupBox1);
    leTitle->SetMaxLength(20);
    // The map file holds the title as Windows-1252 bytes.
    leTitle->SetCharacterRule([](char16_t c) { return IsTitleCharacter(c); });
    leTitle->setGeometry(10, 35, 146, 21);
    QLabel* titleLabel = leTitle->EditLabel();
    titleLabel->setText(QStringLiteral("Title"));
    titleLabel->adjustSize();
    titleLabel->move(10, 35 - 1 - titleLabel->height());

    const auto label = [this](const QString& text, int left, int top) {
        auto* caption = new QLabel(text, GroupBox1);
        caption->move(left, top);
        caption->adjustSize();
        return caption;
    };

    Label1 = label(QStringLiteral("Terrain Type"), 10, 66);
    cbTerrainType = new QComboBox(GroupBox1);
    cbTerrainType->setGeometry(10, 80, 146, 38);
    cbTerrainType->setIconSize(QSize(32, 32));
    for (int i = 0; i < TerrainTypeCount; ++i) {
        cbTerrainType->addItem(QIcon(ilTerrain.MaskedPixmap(i)),
                               QStringLiteral("Terrain %1").arg(i + 1));
    }
    // Only the user's choice raises the click; positions set by the program raise nothing.
    connect(cbTerrainType, &QComboBox::activated, this, Guarded([this] { cbTerrainTypeClick(); }));

    Label3 = label(QStringLiteral("Background Type"), 170, 21);
    cbBackground = new QComboBox(GroupBox1);
    cbBackground->setGeometry(170, 35, 191, 87);
    cbBackground->setIconSize(QSize(79, 79));
    for (int i = 0; i < BackgroundTypeCount; ++i) {
        // The picture sits in a one-pixel raised frame.
        QPixmap framed(79, 79);
        framed.fill(palette().color(QPalette::Light));
        QPainter painter(&framed);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(78, 0, 78, 78);
        painter.drawLine(0, 78, 78, 78);
        painter.drawPixmap(1, 1, ilBackgrounds.MaskedPixmap(i));
        painter.end();
        cbBackground->addItem(QIcon(framed), QStringLiteral("Background %1").arg(i + 1));
    }

    Label2 = label(QStringLiteral("Water Type"), 375, 21);
    cbWaterType = new QComboBox(GroupBox1);
    cbWaterType->setGeometry(375, 35, 145, 21);
    for (std::string_view water : WaterTypes) {
        cbWaterType->addItem(
            QString::fromLatin1(water.data(), static_cast<qsizetype>(water.size())));
    }

    const auto spinEdit = [this](int left) {
        auto* field = new TSpinEdit(GroupBox1);
        field->SetMinValue(MinLevelSide);
        field->SetMaxValue(MaxLevelSide);
        field->SetValue(NewLevelSize);
        field->setGeometry(left, 80, 61, 22);
        return field;
    };
    Label4 = label(QStringLiteral("Width"), 375, 65);
    seWidth = spinEdit(375);
    Label5 = label(QStringLiteral("Height"), 450, 65);
    seHeight = spinEdit(450);
    connect(seWidth, &TSpinEdit::Changed, this, Guarded([this] { seWidthChange(); }));
    connect(seHeight, &TSpinEdit::Changed, this, Guarded([this] { seHeightChange(); }));
    connect(seWidth, &TSpinEdit::Left, this, Guarded([this] { seWidthExit(); }));
    connect(seHeight, &TSpinEdit::Left, this, Guarded([this] { seHeightExit(); }));
}

// The fields stand at fixed places in the group box; the box, and with it the window, is
// kept wide enough for all of them, with the margin to the right that they have to the left.
void TBrineholdEditor::KeepPropertiesWhole() {
    const QRect fields = GroupBox1->childrenRect();
    GroupBox1->setMinimumWidth(fields.right() + 1 + fields.left());
}

void TBrineholdEditor::CreateStatusBar() {
    sbStatus = statusBar();
    sbStatus->setSizeGripEnabled(true);
    // The notice label comes first, as wide as its text; the fields are the bar's
    // permanent widgets, so nothing shown in the bar ever hides them. Each field is as wide as
    // its longest text, so nothing moves while the pointer does; the file name shares the rest
    // with the notice, cut in the middle where it is longer. The fields' height is fixed: a new
    // text then does not lay out the status bar again, which a selection change would otherwise
    // do inside the grid's repaint.
    stNotice = new QLabel(sbStatus);
    stNotice->setMinimumWidth(0);
    sbStatus->addWidget(stNotice, 0);
    FNoticeTimer = new QTimer(this);
    FNoticeTimer->setSingleShot(true);
    FNoticeTimer->setInterval(15'000);
    connect(FNoticeTimer, &QTimer::timeout, stNotice, &QLabel::clear);
    const auto field = [this](QLabel* label, const QString& longest, int stretch) {
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(longest) + 8);
        label->setFixedHeight(label->sizeHint().height());
        sbStatus->addPermanentWidget(label, stretch);
        return label;
    };
    // The pointer's field and the selection's are as wide as their usual texts, so the designed
    // window shows the longest notice whole beside them; a longer tile name or a larger
    // selection widens them as far as the notice and the file name leave room.
    stPointerCell = field(new QLabel(sbStatus), QStringLiteral("Column 999, Row 999: empty"), 0);
    stSelection =
        field(new QLabel(sbStatus), QStringLiteral("99 x 99 from Column 999, Row 999"), 0);
    stZoom = field(new QLabel(sbStatus), QStringLiteral("0.781 %"), 0);
    // The file name gives way to a notice first: cut in the middle, whole in its tool tip.
    stFileName = new TElidedLabel(sbStatus);
    stFileName->setFixedHeight(stFileName->sizeHint().height());
    sbStatus->addPermanentWidget(stFileName, 1);
    // Shown only while the level is modified: the notice keeps its room otherwise. Its text stays,
    // so that showing it measures nothing again.
    stModified = new QLabel(QStringLiteral("modified"), sbStatus);
    sbStatus->addPermanentWidget(stModified, 0);
    ShowPointerCell(-1, -1);
    ShowSelectionSize();
    ShowZoom();
    ShowFileName();
    ShowModified();
}

void TBrineholdEditor::ShowNotice(const QString& text) {
    // The notice claims the room its text needs before the file name takes what is left, but
    // never more than the permanent fields leave it: a longer one is cut at its end (the tool
    // tip holds it whole) rather than laid over the fields.
    const int wanted = stNotice->fontMetrics().horizontalAdvance(text) + 4;
    stNotice->setMinimumWidth(wanted);
    sbStatus->layout()->activate();
    const int overlap =
        stNotice->geometry().right() + sbStatus->layout()->spacing() - stPointerCell->x();
    if (overlap > 0) {
        stNotice->setMinimumWidth(std::max(wanted - overlap, 0));
        sbStatus->layout()->activate();
    }
    stNotice->setText(text);
    stNotice->setToolTip(text);
    FNoticeTimer->start();
}

// The cell under the pointer with what it holds; shown again after every change of the level,
// since the pointer may rest on a cell that changed.
void TBrineholdEditor::ShowPointerCell(int col, int row) {
    FPointerCell = {col, row};
    if (col < 0) {
        stPointerCell->setText(QString());
        return;
    }
    const TLevelGrid& level = FDocument.Level();
    const int position = level.Contains(col, row) ? level[col][row] : EmptyCell;
    stPointerCell->setText(
        QStringLiteral("Column %1, Row %2: %3").arg(col).arg(row).arg(TileName(position)));
}

void TBrineholdEditor::ShowSelectionSize() {
    const TGridRect selection = dgLevel->Selection();
    stSelection->setText(QStringLiteral("%1 x %2 from Column %3, Row %4")
                             .arg(selection.Width())
                             .arg(selection.Height())
                             .arg(selection.Left)
                             .arg(selection.Top));
}

void TBrineholdEditor::ShowZoom() {
    const int step = dgLevel->ZoomStepIndex();
    // 12.5 %, 6.25 %, 3.12 % ...
    stZoom->setText(QStringLiteral("%1 %").arg(QString::number(dgLevel->ZoomPercentage(), 'g', 3)));
    miZoomIn->setEnabled(step < static_cast<int>(TDrawGrid::ZoomSteps.size()) - 1);
    miZoomOut->setEnabled(step > 0);
}

void TBrineholdEditor::ShowViewInOverview() {
    if (ovLevel != nullptr) {
        ovLevel->SetViewCells(dgLevel->CellsInView());
    }
}

QString TBrineholdEditor::FileName() const {
    return ShownFileName(FFilePath);
}

void TBrineholdEditor::ShowFileName() {
    if (FFilePath.empty()) {
        stFileName->SetFullText(QStringLiteral("not saved yet"));
        stFileName->setToolTip(QString());
        return;
    }
    stFileName->SetFullText(ShownFileName(LastPartOf(FFilePath)));
    stFileName->setToolTip(ShownFileName(AbsolutePath(FFilePath)));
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
    ShowProperties(fresh.Properties);
    Show(fresh.Change);
    if (!FFilePath.empty()) {
        FLastMapFolder = ShownFileName(FolderOf(AbsolutePath(FFilePath)));
    }
    FFilePath.clear();
    ShowFileName();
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
bool TBrineholdEditor::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == frmOverview && type == QEvent::Close) {
        miOverview->setChecked(false);
        return false;
    }
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget != nullptr && frmOverview != nullptr && widget->window() == frmOverview) {
        // The overview's window has no commands of its own: the window's keys work there too.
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

// ---- The pointer tools ----

void TBrineholdEditor::miToolClick(TTool tool) {
    SetTool(tool);
}

void TBrineholdEditor::SetTool(TTool tool) {
    FTool = tool;
    ToolAction(tool)->setChecked(true);
    // Each painting tool's pointer is its icon, pointing where the tool paints.
    const auto pointer = [](const char* picture, int x, int y) {
        return QCursor(
            QPixmap::fromImage(CompiledPicture(QStringLiteral("tools/") + QLatin1String(picture))),
            x, y);
    };
    switch (tool) {
        case TTool::Select:
            dgLevel->SetGesture(TGridGesture::Select);
            dgLevel->SetPointerShape(Qt::ArrowCursor);
            break;
        case TTool::Brush:
            dgLevel->SetGesture(TGridGesture::Stroke);
            dgLevel->SetPointerShape(pointer("brush", 2, 29));
            break;
        case TTool::Rectangle:
            dgLevel->SetGesture(TGridGesture::Rectangle);
            dgLevel->SetPointerShape(Qt::CrossCursor);
            break;
        case TTool::Fill:
            dgLevel->SetGesture(TGridGesture::Click);
            dgLevel->SetPointerShape(pointer("fill", 3, 28));
            break;
        case TTool::Eraser:
            dgLevel->SetGesture(TGridGesture::Stroke);
            dgLevel->SetPointerShape(pointer("eraser", 3, 21));
            break;
    }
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
    if (FTool == TTool::Eraser) {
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

// ---- Block clipboard ----

void TBrineholdEditor::miCopyClick() {
    Show(FDocument.Copy(dgLevel->Selection()));
}

// A Copy that fails ends the Cut before any cell is cleared.
void TBrineholdEditor::miCutClick() {
    miCopyClick();
    btnClearClick();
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
                            : QStringLiteral("Replaced: %1 cells changed").arg(changed));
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

// ---- The grid view ----

void TBrineholdEditor::dgLevelDrawCell(QPainter& canvas, int col, int row, const QRect& rect,
                                       TGridDrawState state) {
    PaintCell(canvas, rect, ilTiles, CellPictureIndex(FDocument.Level(), col, row),
              state.testFlag(gdSelected) ? TDrawingStyle::Selected : TDrawingStyle::Normal);
}

const QImage& TBrineholdEditor::dgLevelCellImage(int col, int row, TGridDrawState state) {
    return FCellImages.Image(
        CellPictureIndex(FDocument.Level(), col, row),
        state.testFlag(gdSelected) ? TDrawingStyle::Selected : TDrawingStyle::Normal,
        dgLevel->CellSize());
}

void TBrineholdEditor::Show(const TLevelChange& change) {
    if (change.ColumnCount) {
        dgLevel->SetColCount(*change.ColumnCount);
    }
    if (change.RowCount) {
        dgLevel->SetRowCount(*change.RowCount);
    }
    if (change.Selection) {
        dgLevel->SetSelection(*change.Selection);
    }
    if (change.AllCells) {
        dgLevel->Refresh();
        if (ovLevel != nullptr) {
            ovLevel->AllCellsChanged();
        }
    } else {
        // Cells out of view are painted when they scroll into it; those in view are painted in
        // one repaint.
        dgLevel->PaintCellsNow(change.Emptied, change.Cells);
        if (ovLevel != nullptr) {
            ovLevel->CellsChanged(change.Emptied);
            for (const TGridRect& cells : change.Cells) {
                ovLevel->CellsChanged(cells);
            }
        }
    }
    if (ovLevel != nullptr && (change.ColumnCount || change.RowCount)) {
        ovLevel->SetCounts(dgLevel->ColCount(), dgLevel->RowCount());
        ShowViewInOverview();
    }
    if (change.Undo) {
        miUndo->setEnabled(change.Undo->UndoEnabled);
        miRedo->setEnabled(change.Undo->RedoEnabled);
    }
    if (change.PasteEnabled) {
        miPaste->setEnabled(*change.PasteEnabled);
    }
    if (!change.Notice.empty()) {
        ShowNotice(QString::fromStdString(change.Notice));
    }
    ShowPointerCell(FPointerCell.Column, FPointerCell.Row);
    ShowTileCounts();
    LevelChanged();
}

void TBrineholdEditor::RedrawCell(const TGridRect& cells) {
    // Cells out of view are painted when they scroll into it: the grid repaints only the part
    // in view, and returns at once for a block wholly out of it (most of the emptied copies of
    // a single-instance tile on a large level), after looking at its columns alone. Zoomed out
    // to a pixel a cell it also keeps the level's colours, and so hears of every change.
    dgLevel->PaintCellsNow(cells);
}

// ---- The properties panel ----

void TBrineholdEditor::cbTerrainTypeClick() {
    const int terrain = cbTerrainType->currentIndex();
    if (terrain < 0) {
        return;  // no terrain chosen: the terrain tile keeps its picture
    }
    ShowTerrain(terrain);
    TLevelChange change;
    change.AllCells = true;
    Show(change);
}

void TBrineholdEditor::ShowTerrain(int terrain) {
    // The list keeps its revision when given the picture it holds.
    const int revision = ilTiles.Revision();
    ShowTerrainPicture(ilTiles, ilTerrain, terrain);
    if (ilTiles.Revision() != revision) {
        lbTiles->Refresh();
    }
}

void TBrineholdEditor::seWidthChange() {
    Show(FDocument.SetWidth(seWidth->Value()));
}

void TBrineholdEditor::seHeightChange() {
    Show(FDocument.SetHeight(seHeight->Value()));
}

// A field left holding a size the level did not take shows the size the grid kept, so the
// field, the grid and a saved file agree.
void TBrineholdEditor::seWidthExit() {
    if (seWidth->Value() != FDocument.Width()) {
        seWidth->SetValue(FDocument.Width());
    }
}

void TBrineholdEditor::seHeightExit() {
    if (seHeight->Value() != FDocument.Height()) {
        seHeight->SetValue(FDocument.Height());
    }
}

TLevelProperties TBrineholdEditor::LevelProperties() const {
    TLevelProperties properties;
    // A character no byte stands for shows as "?" (Save refuses it: TitleBytesOf).
    for (const QChar c : leTitle->text()) {
        properties.Title += static_cast<char>(TitleByte(c.unicode()).value_or('?'));
    }
    properties.Terrain = cbTerrainType->currentIndex();
    properties.Background = cbBackground->currentIndex();
    properties.WaterType = cbWaterType->currentText().toStdString();
    properties.Width = seWidth->Value();
    properties.Height = seHeight->Value();
    return properties;
}

void TBrineholdEditor::ShowProperties(const TLevelProperties& properties) {
    leTitle->setText(TextOfBytes(properties.Title));
    // The terrain picture goes in as the chooser's would, the palette repainted if it shows
    // another; the caller's Show repaints the grid. A position naming no entry leaves no terrain
    // chosen and the picture as it was.
    cbTerrainType->setCurrentIndex(properties.Terrain);
    if (const int terrain = cbTerrainType->currentIndex(); terrain >= 0) {
        ShowTerrain(terrain);
    }
    cbBackground->setCurrentIndex(properties.Background);
    cbWaterType->setCurrentIndex(
        cbWaterType->findText(QString::fromStdString(properties.WaterType)));
    // The document has already given the level this size: the fields only show it.
    const QSignalBlocker width(seWidth);
    const QSignalBlocker height(seHeight);
    seWidth->SetValue(properties.Width);
    seHeight->SetValue(properties.Height);
}

// ---- Map files ----

// The file dialogs are made on first use, which keeps start-up quick, and then kept for the
// window's life, so each remembers the last file chosen in it. The desktop shows their captions
// with the application's name after them ("Open — Vantrel Lodeforge").
QFileDialog* TBrineholdEditor::NewMapFileDialog(const QString& caption) {
    auto* dialog = new QFileDialog(this, caption);
    dialog->setNameFilter(QStringLiteral("Brinehold Map File (*.txt)"));
    dialog->setDefaultSuffix(QStringLiteral("txt"));
    return dialog;
}

QFileDialog& TBrineholdEditor::SaveDialog() {
    if (sdSave == nullptr) {
        sdSave = NewMapFileDialog(QStringLiteral("Save As"));
        sdSave->setAcceptMode(QFileDialog::AcceptSave);
        sdSave->setOption(QFileDialog::DontConfirmOverwrite);
    }
    StartInMapFolder(*sdSave);
    return *sdSave;
}

QFileDialog& TBrineholdEditor::OpenDialog() {
    if (odOpen == nullptr) {
        odOpen = NewMapFileDialog(QStringLiteral("Open"));
        odOpen->setAcceptMode(QFileDialog::AcceptOpen);
        odOpen->setFileMode(QFileDialog::AnyFile);
    }
    StartInMapFolder(*odOpen);
    return *odOpen;
}

// Enter pressed while the name field's completion list shows ends the dialog, but the list
// can stay open, or open again once the folder is read (the completer completes again when a
// folder it found no match in has loaded), and keep the keyboard from the window: the hidden
// dialog's name field would have the focus, and the window none. Nothing of the dialog may
// outlive it: its completers complete without a list until it runs again.
void TBrineholdEditor::EndFileDialog(QFileDialog& dialog) {
    for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
        completer->setCompletionMode(QCompleter::InlineCompletion);
        if (QAbstractItemView* list = completer->popup(); list != nullptr && list->isVisible()) {
            list->hide();
        }
    }
    TakeKeyboardBack();
}

// A dialog opens in the folder of the current map, or of the last one this run worked on;
// with neither it stays where the user left it.
void TBrineholdEditor::StartInMapFolder(QFileDialog& dialog) const {
    const QString folder =
        FFilePath.empty() ? FLastMapFolder : ShownFileName(FolderOf(AbsolutePath(FFilePath)));
    if (!folder.isEmpty() && QDir(folder) != dialog.directory()) {
        dialog.setDirectory(folder);
    }
}

void TBrineholdEditor::miSaveClick() {
    if (!FFilePath.empty()) {
        SaveMapPath(FFilePath);
        return;
    }
    miSaveAsClick();
}

void TBrineholdEditor::miSaveAsClick() {
    if (const std::optional<QString> chosen = RunFileDialog(SaveDialog())) {
        SaveMap(*chosen);
    }
}

void TBrineholdEditor::miOpenClick() {
    if (const std::optional<QString> chosen = RunFileDialog(OpenDialog())) {
        LoadMap(*chosen);
    }
}

void TBrineholdEditor::SaveMap(const QString& fileName) {
    const std::optional<std::string> path = FileNameOfText(fileName);
    if (!path) {
        throw std::runtime_error(
            CannotCreateMessage(AbsolutePath(fileName.toUtf8().toStdString()), NotUtf8Reason()));
    }
    SaveMapPath(*path);
}

void TBrineholdEditor::SaveMapPath(const std::string& path) {
    SettleSizeFields();
    TitleBytesOf(leTitle->text());
    const std::string bytes = WriteMapFile(FDocument.Level(), LevelProperties());
    // The map it replaces is kept first. Where it cannot be (a state folder that is full or not
    // writable), a Save that replaces the file in one step goes on and the status bar says why;
    // a Save in place stops, since until it ends the kept copy would be the only whole one.
    // However the write ends, it ended: a mark of a write in place goes (a kill leaves it).
    // Only a write in place is marked, so only one may leave a mark to take away.
    bool inPlace = false;
    struct TEnded {
        const std::string& Path;
        const bool& InPlace;
        ~TEnded() {
            if (InPlace) {
                TEarlierVersions().WriteEnded(Path);
            }
        }
    } ended{path, inPlace};
    WriteMapBytes(
        path, bytes,
        [this, &bytes, &inPlace](const TOldFile& old) {
            if (!KeepOldBytes || old.Bytes == bytes) {
                return;  // nothing to keep, or nothing of it is replaced
            }
            inPlace = inPlace || old.InPlace;
            try {
                KeepOldBytes(old);
            } catch (const std::exception& error) {
                if (old.InPlace) {
                    throw;
                }
                ShowNotice(QString::fromStdString(error.what()));
            }
        },
        AbsolutePath(path));
    // Only a file that now holds the level becomes the current one: after a failure the next
    // Save asks again, or tries the name it had.
    FFilePath = path;
    ShowFileName();
    MarkSaved();
}

void TBrineholdEditor::SettleSizeFields() {
    seWidth->Settle();
    seWidthExit();
    seHeight->Settle();
    seHeightExit();
}

void TBrineholdEditor::LoadMap(const QString& fileName) {
    const std::optional<std::string> path = FileNameOfText(fileName);
    if (!path) {
        throw std::runtime_error(
            CannotOpenMessage(AbsolutePath(fileName.toUtf8().toStdString()), NotUtf8Reason()));
    }
    LoadMapPath(*path);
}

void TBrineholdEditor::LoadMapPath(const std::string& fileName) {
    const std::string path = AbsolutePath(fileName);
    // Everything is read and checked, and the new level built, before anything in the editor
    // changes: a file that cannot be taken leaves the editor as it was, its recovery copy too.
    const auto noMemory = [&path] {
        return std::runtime_error(CannotOpenMessage(path, "There is not enough memory to load it"));
    };
    TMapFile map;
    try {
        map = ReadMapFileFrom(ReadMapBytes(fileName, TReadSource::RegularFiles, path), path);
    } catch (const std::bad_alloc&) {
        throw noMemory();
    }
    KeepRecoveryCopy();
    ReplaceLevel(
        [&] {
            try {
                ShowLoadedMap(map);
            } catch (const std::bad_alloc&) {
                throw noMemory();
            }
            FFilePath = fileName;
            ShowFileName();
        },
        true);
    NoticeMapFindings(fileName);
}

// The level is built whole by the document before anything is shown: when memory runs out
// there, nothing has changed.
void TBrineholdEditor::ShowLoadedMap(const TMapFile& map) {
    const TWholeLevelChange loaded = FDocument.LoadMap(map, LevelProperties(), dgLevel->Selection(),
                                                       {dgLevel->Col(), dgLevel->Row()});
    ShowProperties(loaded.Properties);
    Show(loaded.Change);
}

// ---- Unsaved work ----

void TBrineholdEditor::ShowModified() {
    // The status bar is laid out again when the event loop comes round, as after a change of any
    // of its fields' texts, not at once: an edit's cells are shown first.
    QLayout* fields = sbStatus->layout();
    const bool laidOut = fields != nullptr && fields->isEnabled();
    if (laidOut) {
        fields->setEnabled(false);
    }
    stModified->setVisible(FModified);
    if (laidOut) {
        fields->setEnabled(true);
    }
}

void TBrineholdEditor::LevelChanged() {
    if (FReplacing > 0) {
        return;
    }
    ShowLevelState(FDocument.Differs(LevelProperties()));
}

void TBrineholdEditor::ShowLevelState(bool modified) {
    if (modified != FModified) {
        FModified = modified;
        ShowModified();
    }
    if (modified) {
        if (!FCopyStale) {
            FCopyStale = true;
            FStaleSince = FClock.elapsed();
        }
        ScheduleRecoveryCopy();
        return;
    }
    // Back at its saved state (an Undo, a title typed back): no copy is needed.
    FCopyStale = false;
    FRecoveryTimer->stop();
    if (FHasCopy) {
        FRecovery->Remove();
        FHasCopy = false;
    }
}

// Debounced: each change waits a little for the next, but the copy is written within
// RecoveryCopyDelay of the first change it lacks, and never sooner than RecoveryCopyDelay after
// the copy before, so a user who keeps working has a copy at most a second old, written at
// most once a second.
void TBrineholdEditor::ScheduleRecoveryCopy() {
    const qint64 now = FClock.elapsed();
    const qint64 due = std::max(FLastCopyWrite + RecoveryCopyDelay,
                                std::min(now + RecoveryCopyQuiet, FStaleSince + RecoveryCopyDelay));
    FRecoveryTimer->start(static_cast<int>(std::max<qint64>(due - now, 0)));
}

TRecoveryLevel TBrineholdEditor::RecoveryLevel() const {
    const TLevelProperties properties = LevelProperties();
    return {
        FFilePath.empty() ? std::string() : AbsolutePath(FFilePath), properties.Width,
        properties.Height,
        // The level's copy goes with the maker; the writer's thread makes the bytes.
        [level = FDocument.Level(), properties] { return WriteStoredLevel(level, properties); }};
}

void TBrineholdEditor::RecoveryTimerFire() {
    if (!FModified || !FCopyStale) {
        return;
    }
    FRecovery->Write(RecoveryLevel());
    FHasCopy = true;
    FCopyStale = false;
    FLastCopyWrite = FClock.elapsed();
}

void TBrineholdEditor::WriteRecoveryCopyNow() {
    FRecoveryTimer->stop();
    RecoveryTimerFire();
    FRecovery->Wait();
}

// Said once, when the writes begin to fail; a write that succeeds again ends it.
void TBrineholdEditor::RecoveryReported(const QString& failure) {
    if (failure.isEmpty()) {
        FRecoveryFailing = false;
        return;
    }
    if (!FRecoveryFailing) {
        FRecoveryFailing = true;
        ShowNotice(QStringLiteral("Recovery copies cannot be written: %1").arg(failure));
    }
}

void TBrineholdEditor::KeepRecoveryCopy() {
    FRecoveryTimer->stop();
    if (FModified) {
        RecoveryTimerFire();
        FRecovery->Release();
    } else if (FHasCopy) {
        FRecovery->Remove();
    }
    FRecovery->Wait();
    FHasCopy = false;
    FCopyStale = false;
}

void TBrineholdEditor::MarkSaved() {
    FDocument.MarkSaved(LevelProperties());
    ShowLevelState(false);  // what Save would write is now the saved state itself
}

void TBrineholdEditor::ReplaceLevel(const std::function<void()>& replace, bool saved) {
    {
        ++FReplacing;
        struct TDone {
            int& Replacing;
            ~TDone() { --Replacing; }
        } done{FReplacing};
        replace();
    }
    if (saved) {
        MarkSaved();
    } else {
        FDocument.MarkUnsaved();
        LevelChanged();
    }
}

// The check reads the file again, as lodeforge-map check would, on a thread of the pool a
// moment after the Open: the Open takes no longer, and of Opens in quick succession only the
// last file is checked. Its answer is dropped when another Open came meanwhile.
void TBrineholdEditor::NoticeMapFindings(const std::string& path) {
    ++FOpenCount;
    FOpenedMap = path;
    FCheckTimer->start(MapCheckDelay);
}

void TBrineholdEditor::CheckOpenedMap() {
    const int open = FOpenCount;
    const QString path = QFile::decodeName(QByteArray::fromStdString(FOpenedMap));
    const QString name = ShownFileName(LastPartOf(FOpenedMap));
    QPointer<TBrineholdEditor> window(this);
    QThreadPool::globalInstance()->start([window, open, path, name] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return;
        }
        const QByteArray bytes = file.readAll();
        // Counted, not kept: the check's memory does not grow with what it finds.
        const std::string summary = FindingsSummary(CheckMapFile(
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), 0));
        if (summary.empty()) {
            return;
        }
        const QString text = QStringLiteral("%1: %2; see lodeforge-map check")
                                 .arg(name, QString::fromStdString(summary));
        // The window is looked at on its own thread only, where it may be gone by then.
        QMetaObject::invokeMethod(
            qApp,
            [window, open, text] {
                if (!window.isNull() && window->FOpenCount == open) {
                    window->ShowNotice(text);
                }
            },
            Qt::QueuedConnection);
    });
}

void TBrineholdEditor::NoticeRecoverable() {
    // A save in place that a kill cut off leaves the file part new, part old: its old map is
    // the earlier version kept just before.
    for (const TEarlierVersions::TCutOffWrite& write : TEarlierVersions().TakeCutOffWrites()) {
        ShowNotice(QStringLiteral("The save of \"%1\" was cut off: the map as it was is kept as "
                                  "\"%2\" (File > Earlier Versions)")
                       .arg(ShownFileName(write.Path), ShownFileName(write.Version)));
        return;
    }
    const int count = TRecoveryStore().OfferedCount();
    if (count == 1) {
        ShowNotice(QStringLiteral("1 unsaved level can be recovered: File > Recover Unsaved Work"));
    } else if (count > 1) {
        ShowNotice(QStringLiteral("%1 unsaved levels can be recovered: File > Recover Unsaved Work")
                       .arg(count));
    }
}

void TBrineholdEditor::miRecoverClick() {
    const TRecoveryStore store;
    const auto list = [&store] {
        std::vector<TfrmKeptLevels::TEntry> entries;
        for (const TRecoveryCopy& copy : store.Offered()) {
            const QString name = copy.MapFileName.empty()
                                     ? QStringLiteral("not saved yet")
                                     : ShownFileName(LastPartOf(copy.MapFileName));
            entries.push_back({copy.Path, QStringLiteral("%1    %2    %3 x %4")
                                              .arg(name, QLocale().toString(copy.Time.toLocalTime(),
                                                                            QLocale::ShortFormat))
                                              .arg(copy.Width)
                                              .arg(copy.Height)});
        }
        return entries;
    };
    TfrmKeptLevels dialog(this, QStringLiteral("Recover Unsaved Work"),
                          QStringLiteral("No unsaved work is kept."), list,
                          [&store](const QString& path) { store.Discard(path); });
    dialog.exec();
    TakeKeyboardBack();
    if (dialog.Chosen().isEmpty()) {
        return;
    }
    const TRecoveredLevel recovered = store.Read(dialog.Chosen());
    const TMapFile map = ReadMapFile(recovered.MapBytes, recovered.Copy.Path.toStdString());
    KeepRecoveryCopy();
    ReplaceLevel(
        [&] {
            ShowLoadedMap(map);
            // The copy holds every stored cell: the narrowing hides again those it hid.
            Show(FDocument.SetWidth(recovered.Copy.Width));
            Show(FDocument.SetHeight(recovered.Copy.Height));
            TLevelProperties properties = LevelProperties();
            properties.Width = FDocument.Width();
            properties.Height = FDocument.Height();
            ShowProperties(properties);
            FFilePath = recovered.Copy.MapFileName;
            ShowFileName();
        },
        false);
    // This editor now works on that level: the copy is its own, and holds the level as shown.
    FRecoveryTimer->stop();
    FRecovery->Adopt(recovered.Copy.Path);
    FRecovery->Wait();  // held from now on: no other editor offers it
    FHasCopy = true;
    FCopyStale = false;
}

void TBrineholdEditor::miEarlierVersionsClick() {
    const std::string map = FFilePath.empty() ? std::string() : AbsolutePath(FFilePath);
    const TEarlierVersions versions;
    const auto list = [&] {
        std::vector<TfrmKeptLevels::TEntry> entries;
        if (map.empty()) {
            return entries;
        }
        // Newest first; each version is a plain file, written when its map was replaced.
        const std::vector<std::string> kept = versions.VersionsOf(map);
        for (auto version = kept.rbegin(); version != kept.rend(); ++version) {
            const QFileInfo file(QFile::decodeName(QByteArray::fromStdString(*version)));
            entries.push_back({file.filePath(), QStringLiteral("%1    %2 bytes")
                                                    .arg(QLocale().toString(file.lastModified(),
                                                                            QLocale::ShortFormat))
                                                    .arg(file.size())});
        }
        return entries;
    };
    const QString none = map.empty() ? QStringLiteral(
                                           "The level is not saved yet: it has no earlier "
                                           "versions.")
                                     : QStringLiteral("No earlier versions of %1 are kept.")
                                           .arg(ShownFileName(LastPartOf(map)));
    TfrmKeptLevels dialog(this, QStringLiteral("Earlier Versions"), none, list);
    dialog.exec();
    TakeKeyboardBack();
    if (dialog.Chosen().isEmpty()) {
        return;
    }
    const std::string chosen = QFile::encodeName(dialog.Chosen()).toStdString();
    const TMapFile version =
        ReadMapFileFrom(ReadMapBytes(chosen, TReadSource::RegularFiles, chosen), chosen);
    KeepRecoveryCopy();
    // Opened as an unsaved level of the current map: a Save puts it back in place.
    ReplaceLevel([&] { ShowLoadedMap(version); }, false);
}

// ---- The framed map text ----

void TBrineholdEditor::WriteMapText(TTextLines& lines) {
    const TLevelProperties properties = LevelProperties();
    const std::string rows = FramedMapRows(FDocument.Level(), properties);
    // The header lines are bytes read as Windows-1252 (the title may hold any); the rest is
    // ASCII, the same characters as Latin-1, taken as one piece.
    QString text;
    for (const std::string& line : MapHeaderLines(properties)) {
        text += TextOfBytes(line);
        text += u'\n';
    }
    text.reserve(text.size() + static_cast<qsizetype>(rows.size()));
    text += QLatin1String(rows.data(), static_cast<qsizetype>(rows.size()));
    lines.SetText(text);
}

void TBrineholdEditor::ViewMapAsText1Click() {
    SettleSizeFields();
    auto dialog = std::make_unique<TfrmTextMap>(this);
    frmTextMap = dialog.get();
    struct TClearGlobal {
        ~TClearGlobal() { frmTextMap = nullptr; }
    } clearGlobal;
    WriteMapText(frmTextMap->Lines());
    frmTextMap->exec();
    TakeKeyboardBack();
}

// ---- The view ----

void TBrineholdEditor::miZoomInClick() {
    dgLevel->ZoomIn();
}

void TBrineholdEditor::miZoomOutClick() {
    dgLevel->ZoomOut();
}

void TBrineholdEditor::miActualSizeClick() {
    dgLevel->ZoomToActualSize();
}

// The tool window is made on first use and kept; while it is hidden the document keeps no
// counts, and counts afresh when it shows again.
void TBrineholdEditor::miTileCountsClick() {
    if (frmTileCounts == nullptr) {
        frmTileCounts = new TfrmTileCounts(this, ilTiles);
        connect(frmTileCounts, &TfrmTileCounts::Closed, this, [this] {
            miTileCounts->setChecked(false);
            FDocument.KeepTileCounts(false);
        });
    }
    const bool show = miTileCounts->isChecked();
    FDocument.KeepTileCounts(show);
    if (show) {
        ShowTileCounts();
        frmTileCounts->show();
        frmTileCounts->raise();
    } else {
        frmTileCounts->hide();
    }
}

void TBrineholdEditor::ShowTileCounts() {
    if (frmTileCounts != nullptr && miTileCounts->isChecked()) {
        frmTileCounts->ShowCounts(FDocument.TileCounts());
    }
}

void TBrineholdEditor::miFitLevelClick() {
    dgLevel->FitLevel();
}

// The overview stands beside the window, its own window so the window's layout stays as
// designed; closing it unchecks the command.
void TBrineholdEditor::miOverviewClick() {
    if (frmOverview == nullptr) {
        frmOverview = new QWidget(this, Qt::Tool);
        frmOverview->setObjectName(QStringLiteral("frmOverview"));
        frmOverview->setWindowTitle(QStringLiteral("Overview"));
        // The editor keeps the keyboard: its shortcuts go on working while the overview shows.
        frmOverview->setAttribute(Qt::WA_ShowWithoutActivating);
        auto* layout = new QVBoxLayout(frmOverview);
        layout->setContentsMargins(4, 4, 4, 4);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        ovLevel = new TOverview(frmOverview);
        ovLevel->setObjectName(QStringLiteral("ovLevel"));
        layout->addWidget(ovLevel);
        ovLevel->SetCounts(dgLevel->ColCount(), dgLevel->RowCount());
        ovLevel->SetOnCellColour([this](int col, int row) {
            return *reinterpret_cast<const QRgb*>(
                FCellImages
                    .Image(CellPictureIndex(FDocument.Level(), col, row), TDrawingStyle::Normal, 1)
                    .constBits());
        });
        connect(ovLevel, &TOverview::ViewMoveRequested, this,
                [this](int col, int row) { dgLevel->CentreOn(QPoint(col, row)); });
        connect(ovLevel, &TOverview::ViewScrollRequested, dgLevel, &TDrawGrid::ScrollByCells);
        connect(ovLevel, &TOverview::KeyboardReturnRequested, this,
                &TBrineholdEditor::TakeKeyboardBack);
        // Beside this window, on its screen: a frame as wide as this window's is counted in.
        const QSize frame = frmOverview->sizeHint() + (frameGeometry().size() - size());
        const QScreen* shown = screen();
        frmOverview->move(shown == nullptr ? frameGeometry().topRight() + QPoint(8, 0)
                                           : BesideWindowPlace(frame, frameGeometry(),
                                                               shown->availableGeometry(), 8));
    }
    if (miOverview->isChecked()) {
        ovLevel->AllCellsChanged();  // it heard of no change while hidden
        ShowViewInOverview();
        frmOverview->show();
    } else {
        frmOverview->hide();
    }
}

}  // namespace lodeforge
