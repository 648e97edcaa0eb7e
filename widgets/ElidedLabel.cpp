#include "widgets/ElidedLabel.h"

#include <QResizeEvent>

namespace lodeforge {

void TElidedLabel::SetFullText(const QString& text) {
    FFullText = text;
    ShowFitting();
}

QSize TElidedLabel::minimumSizeHint() const {
    return QSize(fontMetrics().horizontalAdvance(QStringLiteral("...")),
                 QLabel::minimumSizeHint().height());
}

void TElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    ShowFitting();
}

void TElidedLabel::ShowFitting() {
    const int room = contentsRect().width() - 2 * margin();
    // Measuring the text takes its shaping: the same text in the same room and font shows as
    // it is.
    if (FFitted && FFittedText == FFullText && FFittedRoom == room && FFittedFont == font() &&
        text() == FShown) {
        return;
    }
    FShown = fontMetrics().elidedText(FFullText, Qt::ElideMiddle, room);
    setText(FShown);
    FFitted = true;
    FFittedText = FFullText;
    FFittedRoom = room;
    FFittedFont = font();
}

}  // namespace lodeforge
