#pragma once

#include <QFont>
#include <QLabel>
#include <QString>

namespace lodeforge {

// A one-line label that shows as much of its text as fits its width, cut in the middle with
// an ellipsis: a long text never widens the window that holds it.
class TElidedLabel : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;

    void SetFullText(const QString& text);
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void ShowFitting();

    QString FFullText;
    // The text shown and what it was fitted from.
    QString FShown;
    bool FFitted = false;
    QString FFittedText;
    int FFittedRoom = 0;
    QFont FFittedFont;
};

}  // namespace lodeforge
