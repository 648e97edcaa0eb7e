#pragma once

#include <QLineEdit>
#include <QPointer>
#include <functional>
#include <optional>
#include <utility>

class QLabel;

namespace lodeforge {

// A one-line edit for text that is stored as 8-bit characters, one line of a file.
//
// Whatever the user puts in (typing, pastes, the middle button, a drop, an input method's
// commit) is one line: every line break in it (CR LF, CR, LF, vertical tab, form feed, next
// line, the line and paragraph separators) becomes one space. With Latin1Only set, text holding
// a character outside Latin-1, or a NUL, is refused whole: nothing goes in, the edit beeps and
// raises Refused. Text set by code (setText) is taken as it is.
//
// The length limit binds only what the user puts in: typing stops at the limit and pasted or
// dropped text is cut to fit. Text set by code is kept whole however long it is; the user can
// then delete from it but add nothing until it is under the limit. Ctrl+letter keys are left to
// the window's menu commands.
class TLabeledEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit TLabeledEdit(QWidget* parent = nullptr);
    ~TLabeledEdit() override;

    // 0 means no limit.
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int length) { FMaxLength = length; }

    bool Latin1Only() const { return FLatin1Only; }
    void SetLatin1Only(bool only) { FLatin1Only = only; }

    // Which characters the user may put in, for text stored in a character set of its own;
    // none set: every character. Line breaks are made spaces before the rule is asked.
    void SetCharacterRule(std::function<bool(char16_t)> takes) {
        FCharacterRule = std::move(takes);
    }

    // `text` as the edit takes it from the user: one line, or no value when it is refused.
    std::optional<QString> Acceptable(const QString& text) const;

    // Pastes the clipboard's text at the cursor, made one line and cut to fit the limit. The
    // context menu's Paste and Shift+Insert run this; QLineEdit::paste() knows none of the rules.
    void Paste();

    // The caption label: made on first call as a child of this edit's parent, with this edit
    // as its buddy, and deleted with the edit. The caller places it.
    QLabel* EditLabel();

  signals:
    // The user's text was refused (and the edit beeped).
    void Refused();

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
    // Inserts what the edit takes of `text` in place of the selection, or refuses it.
    void InsertFitting(const QString& text);
    // Whether inserting `text` in place of the selection needs none of the rules.
    bool TakesAsItIs(const QString& text) const;
    void Refuse();

    int FMaxLength = 0;
    bool FLatin1Only = false;
    std::function<bool(char16_t)> FCharacterRule;
    QPointer<QLabel> FLabel;
};

}  // namespace lodeforge
