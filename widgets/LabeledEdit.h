#pragma once

#include <QLineEdit>
#include <QPointer>

class QLabel;

namespace lodeforge {

// A line edit whose length limit binds only what the user types, pastes or drops: typing stops
// at the limit and pasted or dropped text is cut to fit. Text set by code (setText) is kept
// whole however long it is; the user can then delete from it but add nothing until it is
// under the limit. Ctrl+letter keys are left to the window's menu commands.
class TLabeledEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit TLabeledEdit(QWidget* parent = nullptr);
    ~TLabeledEdit() override;

    // 0 means no limit.
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int length) { maxLength_ = length; }

    // Pastes the clipboard's text at the cursor, cut to fit the limit. The context menu's Paste
    // runs this; QLineEdit::paste() itself knows nothing of the limit.
    void Paste();

    // The caption label: made on first call as a child of this edit's parent, with this edit
    // as its buddy, and deleted with the edit. The caller places it.
    QLabel* EditLabel();

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    // The part of `text` that fits in place of `replacedLength` characters of the text.
    QString FittingPart(const QString& text, qsizetype replacedLength) const;
    // Inserts the part of `text` that fits in place of the selection; nothing when none fits.
    void InsertFitting(const QString& text);

    int maxLength_ = 0;
    QPointer<QLabel> label_;
};

}  // namespace lodeforge
