// The status bar: the notice, the cell under the pointer, the selection, the zoom, the file name
// and the modified mark.

#include "ui/Editor.h"
#include "widgets/Announcer.h"

#include <QLabel>
#include <QLayout>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>

#include "mapio/FileNames.h"
#include "ui/TileNames.h"
#include "widgets/ElidedLabel.h"

namespace lodeforge {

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
    TAnnouncer::Of(*this).Say(text);  // a screen reader hears every notice once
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
    const TCell cell = level.Contains(col, row) ? level[col][row] : EmptyCell;
    stPointerCell->setText(
        QStringLiteral("Column %1, Row %2: %3").arg(col).arg(row).arg(TileName(cell)));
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

}  // namespace lodeforge
