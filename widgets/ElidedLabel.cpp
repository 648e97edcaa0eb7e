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
    setText(fontMetrics().elidedText(FFullText, Qt::ElideMiddle, room));
}

}  // namespace lodeforge
