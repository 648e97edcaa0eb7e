#include "widgets/SpinEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "common/IntegerText.h"
#include "widgets/EditKeys.h"

namespace lodeforge {

namespace {

constexpr int kButtonWidth = 16;
constexpr int kRepeatDelayMs = 400;
constexpr int kRepeatIntervalMs = 100;

bool IsNumberCharacter(const QString& text) {
    return text.size() == 1 && (text.at(0).isDigit() || text == QLatin1String("+") ||
                                text == QLatin1String("-") || text == QLocale().decimalPoint());
}

// Focus reasons by which the field is entered or left as a control of the window. A popup
// (the context menu) or another window taking the focus for a while does neither.
bool MovesBetweenControls(Qt::FocusReason reason) {
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
           reason != Qt::MenuBarFocusReason;
}

QToolButton* MakeStepButton(Qt::ArrowType arrow, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRepeat(true);
    button->setAutoRepeatDelay(kRepeatDelayMs);
    button->setAutoRepeatInterval(kRepeatIntervalMs);
    button->setFixedWidth(kButtonWidth);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    return button;
}

}  // namespace

TSpinEdit::TSpinEdit(QWidget* parent)
    : QWidget(parent),
      edit_(new QLineEdit(this)),
      upButton_(MakeStepButton(Qt::UpArrow, this)),
      downButton_(MakeStepButton(Qt::DownArrow, this)) {
    auto* buttons = new QVBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    buttons->addWidget(upButton_);
    buttons->addWidget(downButton_);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(edit_);
    layout->addLayout(buttons);

    setFocusProxy(edit_);
    edit_->installEventFilter(this);
    connect(edit_, &QLineEdit::textChanged, this, &TSpinEdit::Changed);
    for (QToolButton* button : {upButton_, downButton_}) {
        connect(button, &QToolButton::pressed, this, [this] {
            if (!edit_->hasFocus()) {
                edit_->setFocus(Qt::OtherFocusReason);
            }
        });
    }
    connect(upButton_, &QToolButton::clicked, this, [this] { Step(+1); });
    connect(downButton_, &QToolButton::clicked, this, [this] { Step(-1); });
}

int TSpinEdit::Value() const {
    return ParseInteger(edit_->text().toStdString()).value_or(minValue_);
}

void TSpinEdit::SetValue(int value) {
    // QLineEdit emits textChanged only when the text really changes.
    edit_->setText(QString::number(Clamped(value)));
}

QString TSpinEdit::Text() const {
    return edit_->text();
}

void TSpinEdit::Settle() {
    const std::optional<int> value = ParseInteger(edit_->text().toStdString());
    if (value && *value != Clamped(*value)) {
        SetValue(*value);
    }
}

void TSpinEdit::Step(int delta) {
    const long long stepped = static_cast<long long>(Value()) + delta;
    SetValue(static_cast<int>(std::clamp<long long>(stepped, minValue_, maxValue_)));
}

int TSpinEdit::Clamped(int value) const {
    return std::clamp(value, minValue_, maxValue_);
}

bool TSpinEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edit_) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::ShortcutOverride:
            if (IsWindowShortcut(static_cast<QKeyEvent*>(event))) {
                event->ignore();
                return true;
            }
            break;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) {
                Step(key->key() == Qt::Key_Up ? +1 : -1);
                return true;
            }
            const bool isEnter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            if (isEnter || (InsertsText(key) && !IsNumberCharacter(key->text()))) {
                QApplication::beep();
                return true;
            }
            break;
        }
        case QEvent::FocusIn: {
            // A click into the text places the cursor; every other way in selects it all.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::MouseFocusReason && MovesBetweenControls(reason)) {
                edit_->selectAll();
            }
            break;
        }
        case QEvent::FocusOut:
            if (MovesBetweenControls(static_cast<QFocusEvent*>(event)->reason())) {
                Settle();
            }
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace lodeforge
