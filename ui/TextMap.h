#pragma once

#include <QDialog>

class QFrame;
class QPlainTextEdit;
class QPushButton;

namespace lodeforge {

// The lines of a text view, replaced in one piece so that a million characters are laid out
// once rather than line by line.
class TTextLines {
  public:
    explicit TTextLines(QPlainTextEdit* view) : FView(view) {}
    // Replaces every line with `text`, its lines parted by "\n".
    void SetText(const QString& text);

  private:
    QPlainTextEdit* FView;
};

// The dialog that shows the level as framed map text, from which it can be copied.
class TfrmTextMap : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmTextMap(QWidget* owner);

    void Button2Click();  // Select All
    void Button3Click();  // Copy to Clipboard

    TTextLines& Lines() { return FLines; }

    QFrame* Panel1;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QPlainTextEdit* reMap;

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    TTextLines FLines;
};

// The dialog while "View Map As Text" shows it; null otherwise.
extern TfrmTextMap* frmTextMap;

}  // namespace lodeforge
