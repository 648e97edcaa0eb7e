// The properties panel: its fields, and the level's title, terrain, background, water type and
// size as they show there.

#include "ui/Editor.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <optional>
#include <string>

#include "mapformat/TitleText.h"
#include "resources/Pictures.h"
#include "ui/ErrorHandler.h"
#include "ui/MapTitleText.h"
#include "widgets/CellPainter.h"
#include "widgets/ImageGrid.h"
#include "widgets/ImageListBox.h"
#include "widgets/LabeledEdit.h"
#include "widgets/SpinEdit.h"

namespace lodeforge {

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

void TBrineholdEditor::cbTerrainTypeClick() {
    FDocument.SetTerrain(cbTerrainType->currentIndex());
    const int terrain = FDocument.Properties().Terrain;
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
        if (igTiles != nullptr) {
            igTiles->Refresh();
        }
    }
}

void TBrineholdEditor::leTitleChange() {
    if (FShowingProperties) {
        return;
    }
    const QString text = leTitle->text() + FTitleTail;
    if (const std::optional<std::string> bytes = TitleBytes(text.toStdU16String())) {
        FDocument.SetTitle(*bytes);
        FUnwritableTitle.clear();
    } else {
        // A character no byte stands for shows as "?" (Save refuses it: TitleBytesOf).
        std::string title;
        for (const QChar c : text) {
            title += static_cast<char>(TitleByte(c.unicode()).value_or('?'));
        }
        FDocument.SetTitle(std::move(title));
        FUnwritableTitle = text;
    }
    LevelChanged();
}

void TBrineholdEditor::cbTerrainTypeChange() {
    if (!FShowingProperties) {
        FDocument.SetTerrain(cbTerrainType->currentIndex());
        LevelChanged();
    }
}

void TBrineholdEditor::cbBackgroundChange() {
    if (!FShowingProperties) {
        FDocument.SetBackground(cbBackground->currentIndex());
        LevelChanged();
    }
}

void TBrineholdEditor::cbWaterTypeChange() {
    if (!FShowingProperties) {
        FDocument.SetWaterType(cbWaterType->currentText().toStdString());
        LevelChanged();
    }
}

void TBrineholdEditor::seWidthChange() {
    Show(FDocument.SetWidth(seWidth->Value()));
}

void TBrineholdEditor::seHeightChange() {
    Show(FDocument.SetHeight(seHeight->Value()));
}

// Leaving a field settles its size (SettleWidth): a size the level cannot take puts the level
// back at the size it had when the field's editing began. A field left holding another size
// than the level's then shows the level's, so the field, the grid and a saved file agree.
void TBrineholdEditor::seWidthExit() {
    Show(FDocument.SettleWidth());
    if (seWidth->Value() != FDocument.Width()) {
        const QSignalBlocker shown(seWidth);
        seWidth->SetValue(FDocument.Width());
    }
}

void TBrineholdEditor::seHeightExit() {
    Show(FDocument.SettleHeight());
    if (seHeight->Value() != FDocument.Height()) {
        const QSignalBlocker shown(seHeight);
        seHeight->SetValue(FDocument.Height());
    }
}

void TBrineholdEditor::SettleSizeFields() {
    seWidth->Settle();
    seWidthExit();
    seHeight->Settle();
    seHeightExit();
}

void TBrineholdEditor::ShowProperties() {
    const TLevelProperties properties = FDocument.Properties();
    FShowingProperties = true;
    const auto shown = qScopeGuard([this] { FShowingProperties = false; });
    const QString title = TextOfBytes(properties.Title);
    leTitle->setText(title.left(ShownTitleLength));
    FTitleTail = title.mid(ShownTitleLength);
    FUnwritableTitle.clear();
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

}  // namespace lodeforge
