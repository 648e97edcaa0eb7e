#pragma once

#include <QDialog>
#include <QStringList>

class QFrame;
class QPlainTextEdit;
class QPushButton;

namespace lodeforge {

// The lines of a text view, changed in one update: lines added between BeginUpdate and
// EndUpdate reach the view at once when the update ends, so a million characters are laid out
// once rather than line by line.
class TTextLines {
  public:
    explicit TTextLines(QPlainTextEdit* view) : FView(view) {}
    void BeginUpdate();
    void EndUpdate();
    void Clear();
    void Add(const QString& line);
    // Replaces every line with `text`, its lines parted by "\n": as many lines taken in one
    // piece, without a string for each.
    void SetText(const QString& text);
    // The lines the view shows once the update ends.
    int Count() const;

  private:
    void Publish();

    QPlainTextEdit* FView;
    QStringList FLines;
    int FUpdateDepth = 0;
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
