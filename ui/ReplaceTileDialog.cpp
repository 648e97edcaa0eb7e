/*
 * Builds the dialog that asks which tile to replace by which, and where. It changes no map itself:
 * both buttons only close it with a result, and the caller then reads From, To and WholeLevel.
 * Palette positions start at -1 for empty while chooser entries start at 0, so positions gain one
 * on the way in and lose one on the way out.
 */
#include "ui/ReplaceTileDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "document/Palette.h"
#include "ui/ErrorHandler.h"
#include "ui/FormFont.h"
#include "ui/TileNames.h"
#include "widgets/ChooserAccessible.h"

namespace lodeforge {

namespace {

// Chooser entry i holds palette position i - 1: "empty" first.
QComboBox* TileChooser(QWidget* parent, const TImageList& tiles, int chosen) {
    auto* chooser = new QComboBox(parent);
    chooser->setIconSize(QSize(32, 32));
    chooser->setMaxVisibleItems(12);
    // Starting at -1 puts "empty" at entry 0; the loop must add every position in order, as the
    // entry number is all that later tells which tile was chosen.
    for (int position = -1; position < PaletteSize; ++position) {
        chooser->addItem(TileIcon(tiles, position), TileName(position));
    }
    // For example, -1 selects entry 0 and position 5 selects entry 6.
    chooser->setCurrentIndex(chosen + 1);
    MakeChooserAccessible(*chooser);
    return chooser;
}

// The close button and the system menu's at either end of a title bar, and its margins.
constexpr int TitleBarButtons = 120;

}  // namespace

TfrmReplaceTile::TfrmReplaceTile(QWidget* owner, const TImageList& tiles, int from, int to,
                                 bool inSelection)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("Replace Tile"));
    setFont(FormFont());

    cbFrom = TileChooser(this, tiles, from);
    cbTo = TileChooser(this, tiles, to);
    auto* choosers = new QFormLayout;
    choosers->addRow(QStringLiteral("Replace"), cbFrom);
    choosers->addRow(QStringLiteral("by"), cbTo);

    auto* area = new QGroupBox(QStringLiteral("In"), this);
    // Sharing the parent `area` makes the two radio buttons exclusive, so checking one clears the
    // other.
    rbSelection = new QRadioButton(QStringLiteral("the selection"), area);
    rbWholeLevel = new QRadioButton(QStringLiteral("the whole level"), area);
    (inSelection ? rbSelection : rbWholeLevel)->setChecked(true);
    auto* areaColumn = new QVBoxLayout(area);
    areaColumn->addWidget(rbSelection);
    areaColumn->addWidget(rbWholeLevel);

    btnReplace = new QPushButton(QStringLiteral("Replace"), this);
    // Enter presses Replace unless another button that takes Enter has the focus.
    btnReplace->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(btnReplace, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnReplace);
    buttons->addWidget(btnCancel);

    auto* column = new QVBoxLayout(this);
    column->addLayout(choosers);
    column->addWidget(area);
    column->addLayout(buttons);
    cbFrom->setFocus();
    // Wide enough for its caption whole, as a title bar shows it after the program's name, with
    // room for the title bar's buttons.
    const QString shown = windowTitle() + QStringLiteral(" \u2014 ") + ApplicationTitle;
    // Measured in the application's font made bold, not in the form's own font, which a title bar
    // need not use.
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    setMinimumWidth(QFontMetrics(titleFont).horizontalAdvance(shown) + TitleBarButtons);
}

// Entry 0 gives -1, the empty cell; entry 6 gives position 5.
int TfrmReplaceTile::From() const {
    return cbFrom->currentIndex() - 1;
}

int TfrmReplaceTile::To() const {
    return cbTo->currentIndex() - 1;
}

// One of the two buttons is checked from the start, so false means the selection.
bool TfrmReplaceTile::WholeLevel() const {
    return rbWholeLevel->isChecked();
}

}  // namespace lodeforge
