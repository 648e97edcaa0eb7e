#include "widgets/LabeledEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <limits>
#include <memory>

#include "widgets/EditKeys.h"

namespace lodeforge {

namespace {

// Line feed, vertical tab, form feed, carriage return, next line, line and paragraph separator.
bool IsLineBreak(char16_t c) {
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

}  // namespace

// QLineEdit cuts any text longer than its own length limit, 32,767 characters unless told,
// also text set by code: the edit's limit is its own (FMaxLength), so the line's is lifted.
TLabeledEdit::TLabeledEdit(QWidget* parent) : QLineEdit(parent) {
    setMaxLength(std::numeric_limits<int>::max());
}

TLabeledEdit::~TLabeledEdit() {
    // The label is a child of the edit's parent, so it would outlive the edit. If the parent has
    // already destroyed it, the QPointer reads null and the delete does nothing.
    delete FLabel;
}

QLabel* TLabeledEdit::EditLabel() {
    if (!FLabel) {
        FLabel = new QLabel(parentWidget());
        FLabel->setBuddy(this);
    }
    return FLabel;
}

std::optional<QString> TLabeledEdit::Acceptable(const QString& text) const {
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (IsLineBreak(c)) {
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
                ++i;  // CR LF is one line break
            }
            line += u' ';
        } else if ((FLatin1Only && (c == 0 || c > 0xFF)) ||
                   (FCharacterRule && !FCharacterRule(c))) {
            // One unfit character refuses the whole text. The rule is asked about UTF-16 units, so
            // a character outside the basic plane reaches it as two surrogates.
            return std::nullopt;
        } else {
            line += QChar(c);
        }
    }
    return line;
}

bool TLabeledEdit::TakesAsItIs(const QString& text) const {
    const std::optional<QString> line = Acceptable(text);
    // A refused text has no value, which compares unequal to any string, so it counts as needing
    // the rules and ends up in InsertFitting, which refuses it.
    return line == text && FittingPart(text, selectedText().size()) == text;
}

void TLabeledEdit::Refuse() {
    QApplication::beep();
    emit Refused();
}

QString TLabeledEdit::FittingPart(const QString& text, qsizetype replacedLength) const {
    if (FMaxLength <= 0) {
        return text;
    }
    // With a limit of 10, a text of 8 and 3 of them selected, the room is 10 - (8 - 3) = 5. Text
    // set by code beyond the limit can make it negative.
    qsizetype room = FMaxLength - (this->text().size() - replacedLength);
    if (room <= 0) {
        return {};
    }
    if (room < text.size() && text.at(room).isLowSurrogate()) {
        --room;  // keep a surrogate pair whole
    }
    return text.left(room);
}

void TLabeledEdit::InsertFitting(const QString& text) {
    const std::optional<QString> line = Acceptable(text);
    if (!line) {
        Refuse();
        return;
    }
    const QString part = FittingPart(*line, selectedText().size());
    // insert() deletes the selection even for an empty string, so it is skipped when nothing fits.
    if (!part.isEmpty()) {
        insert(part);
    }
}

void TLabeledEdit::Paste() {
    if (!isReadOnly()) {
        InsertFitting(QGuiApplication::clipboard()->text());
    }
}

bool TLabeledEdit::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride &&
        WindowShortcutFor(this, *static_cast<QKeyEvent*>(event)) != nullptr) {
        // Left ignored, the key goes to the window's shortcut; QLineEdit could otherwise claim it
        // as an editing key.
        event->ignore();
        return true;
    }
    return QLineEdit::event(event);
}

void TLabeledEdit::keyPressEvent(QKeyEvent* event) {
    // A read-only field takes every key as a line edit does.
    const bool editable = !isReadOnly();
    if (editable && event->matches(QKeySequence::Paste)) {
        Paste();
        event->accept();
    } else if (editable && InsertsText(event) && !TakesAsItIs(event->text())) {
        InsertFitting(event->text());
        event->accept();
    } else {
        QLineEdit::keyPressEvent(event);
    }
}

void TLabeledEdit::inputMethodEvent(QInputMethodEvent* event) {
    const QString commit = event->commitString();
    const std::optional<QString> line = Acceptable(commit);
    if (!line) {
        Refuse();  // the preedit text still goes away
    }
    // A refused commit becomes an empty part, which differs from the commit and so takes the
    // rebuilt event below. An event with preedit text alone has an empty commit, matches, and
    // passes through untouched.
    const QString part = FittingPart(line.value_or(QString()), selectedText().size());
    if (part == commit) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent fitted(event->preeditString(), event->attributes());
    fitted.setCommitString(part, event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&fitted);
}

void TLabeledEdit::dropEvent(QDropEvent* event) {
    const QString text = event->mimeData()->text();
    const std::optional<QString> line = Acceptable(text);
    if (!line) {
        Refuse();
        event->ignore();
        return;
    }
    // A drop clears the selection and inserts at the drop point: it replaces nothing.
    const QString part = FittingPart(*line, 0);
    if (part == text) {
        QLineEdit::dropEvent(event);
        return;
    }
    if (part.isEmpty()) {
        event->ignore();
        return;
    }
    // The event does not own its data; this object has to live until dropEvent returns.
    QMimeData fittedData;
    fittedData.setText(part);
    QDropEvent fitted(event->position(), event->possibleActions(), &fittedData, event->buttons(),
                      event->modifiers());
    fitted.setDropAction(event->dropAction());
    QLineEdit::dropEvent(&fitted);
    // The outcome is copied back because the drag source learns it from the original event.
    event->setDropAction(fitted.dropAction());
    event->setAccepted(fitted.isAccepted());
}

void TLabeledEdit::mouseReleaseEvent(QMouseEvent* event) {
    // The middle button pastes the selection clipboard where there is one (X11).
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (event->button() == Qt::MiddleButton && clipboard->supportsSelection() && !isReadOnly()) {
        // Without a selection the paste replaces nothing, and FittingPart counts no characters as
        // freed.
        deselect();
        InsertFitting(clipboard->text(QClipboard::Selection));
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TLabeledEdit::contextMenuEvent(QContextMenuEvent* event) {
    const std::unique_ptr<QMenu> menu(createStandardContextMenu());
    // The standard menu's Paste is the action wired to QLineEdit::paste (by name in Qt 6.4, by
    // member pointer in later versions); wire it to Paste instead.
    for (QAction* action : menu->actions()) {
        // disconnect returns true just where the connection existed, so the other actions keep
        // theirs.
        if (QObject::disconnect(action, SIGNAL(triggered()), this, SLOT(paste())) ||
            QObject::disconnect(action, &QAction::triggered, this, &QLineEdit::paste)) {
            connect(action, &QAction::triggered, this, &TLabeledEdit::Paste);
        }
    }
    menu->exec(event->globalPos());
}

}  // namespace lodeforge
