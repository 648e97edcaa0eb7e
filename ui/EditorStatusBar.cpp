// The status bar: the notice, the cell under the pointer, the selection, the zoom, the file name
// and the modified mark.

#include "ui/Editor.h"
#include "widgets/Announcer.h"

#include <QBoxLayout>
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
    // Two lines: the notice has the first to itself, the whole width of the bar; the fields
    // share the second and are permanent, so no notice ever hides or squeezes them, the file
    // name neither. Each field is as wide as its longest text, so nothing moves while the
    // pointer does; the file name takes the rest, cut in the middle where it is longer. The
    // heights are fixed: a new text then does not lay out the status bar again, which a
    // selection change would otherwise do inside the grid's repaint.
    auto* lines = new QWidget(sbStatus);
    auto* rows = new QVBoxLayout(lines);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    stNotice = new QLabel(lines);
    stNotice->setMinimumWidth(0);
    stNotice->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    stNotice->setFixedHeight(stNotice->sizeHint().height());
    rows->addWidget(stNotice);
    auto* fields = new QHBoxLayout;
    fields->setContentsMargins(0, 0, 0, 0);
    rows->addLayout(fields);
    sbStatus->addPermanentWidget(lines, 1);
    FNoticeTimer = new QTimer(this);
    FNoticeTimer->setSingleShot(true);
    FNoticeTimer->setInterval(15'000);
    connect(FNoticeTimer, &QTimer::timeout, this, [this] {
        stNotice->clear();
        stNotice->setToolTip(QString());
    });
    const auto field = [fields, lines](QLabel* label, const QString& longest, int stretch) {
        label->setParent(lines);
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(longest) + 8);
        label->setFixedHeight(label->sizeHint().height());
        fields->addWidget(label, stretch);
        return label;
    };
    // The pointer's field and the selection's are as wide as their usual texts; a longer tile
    // name or a larger selection widens them as far as the file name leaves room.
    stPointerCell = field(new QLabel(sbStatus), QStringLiteral("Column 999, Row 999: empty"), 0);
    stSelection =
        field(new QLabel(sbStatus), QStringLiteral("99 x 99 from Column 999, Row 999"), 0);
    stZoom = field(new QLabel(sbStatus), QStringLiteral("0.781 %"), 0);
    // Cut in the middle where the bar is too narrow, whole in its tool tip.
    stFileName = new TElidedLabel(lines);
    stFileName->setFixedHeight(stFileName->sizeHint().height());
    fields->addWidget(stFileName, 1);
    // Shown only while the level is modified. Its text stays, so that showing it measures
    // nothing again.
    stModified = new QLabel(QStringLiteral("modified"), lines);
    fields->addWidget(stModified, 0);
    ShowPointerCell(-1, -1);
    ShowSelectionSize();
    ShowZoom();
    ShowFileName();
    ShowModified();
    // Laid out now, so that the window's size counts both lines.
    rows->activate();
    if (sbStatus->layout() != nullptr) {
        sbStatus->layout()->activate();
    }
}

void TBrineholdEditor::ShowNotice(const QString& text) {
    // The notice line is the bar's whole width; a longer notice is cut at its end there (it
    // never widens the window), and whole in its tool tip.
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
