#include "widgets/SpinEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "common/IntegerText.h"
#include "widgets/EditKeys.h"

namespace lodeforge {

namespace {

constexpr int ButtonWidth = 16;
constexpr int RepeatDelayMs = 400;
constexpr int RepeatIntervalMs = 100;

// Typed text the field takes: the ASCII digits, the signs and the locale's decimal separator.
// Other scripts' digits are refused like letters.
bool IsNumberText(const QString& text) {
    const QString point = QLocale().decimalPoint();
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || point == c)) {
            return false;
        }
    }
    return true;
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
    button->setFixedWidth(ButtonWidth);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    return button;
}

}  // namespace

TSpinEdit::TSpinEdit(QWidget* parent)
    : QWidget(parent),
      FEdit(new QLineEdit(this)),
      FUpButton(MakeStepButton(Qt::UpArrow, this)),
      FDownButton(MakeStepButton(Qt::DownArrow, this)),
      FStepRepeat(new QTimer(this)) {
    auto* buttons = new QVBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    buttons->addWidget(FUpButton);
    buttons->addWidget(FDownButton);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FEdit);
    layout->addLayout(buttons);

    setFocusProxy(FEdit);
    FEdit->installEventFilter(this);
    connect(FEdit, &QLineEdit::textChanged, this, &TSpinEdit::Changed);
    // A held button steps when the repeat timer fires, first after the delay, then at every
    // interval; releasing it over the button steps once more (clicked).
    FStepRepeat->setObjectName(QStringLiteral("stepRepeat"));
    connect(FStepRepeat, &QTimer::timeout, this, [this] {
        FStepRepeat->start(RepeatIntervalMs);
        Step(FHeldDelta);
    });
    for (const auto& [button, delta] : {std::pair{FUpButton, +1}, std::pair{FDownButton, -1}}) {
        connect(button, &QToolButton::pressed, this, [this, delta = delta] {
            if (!FEdit->hasFocus()) {
                FEdit->setFocus(Qt::OtherFocusReason);
            }
            FHeldDelta = delta;
            FStepRepeat->start(RepeatDelayMs);
        });
        // Also when the pointer leaves the held button; coming back presses it again.
        connect(button, &QToolButton::released, FStepRepeat, &QTimer::stop);
        connect(button, &QToolButton::clicked, this, [this, delta = delta] { Step(delta); });
    }
}

int TSpinEdit::Value() const {
    return ParseInteger(FEdit->text().toStdString()).value_or(FMinValue);
}

void TSpinEdit::SetValue(int value) {
    // QLineEdit emits textChanged only when the text really changes.
    FEdit->setText(QString::number(Clamped(value)));
}

QString TSpinEdit::Text() const {
    return FEdit->text();
}

void TSpinEdit::Settle() {
    const std::optional<int> value = ParseInteger(FEdit->text().toStdString());
    if (value && *value != Clamped(*value)) {
        SetValue(*value);
    }
}

void TSpinEdit::Step(int delta) {
    const long long stepped = static_cast<long long>(Value()) + delta;
    SetValue(static_cast<int>(std::clamp<long long>(stepped, FMinValue, FMaxValue)));
}

int TSpinEdit::Clamped(int value) const {
    return std::clamp(value, FMinValue, FMaxValue);
}

bool TSpinEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched != FEdit) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::ShortcutOverride:
            if (WindowShortcutFor(this, *static_cast<QKeyEvent*>(event)) != nullptr) {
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
            if (isEnter || (InsertsText(key) && !IsNumberText(key->text()))) {
                QApplication::beep();
                return true;
            }
            break;
        }
        case QEvent::InputMethod: {
            // Text an input method composes or commits is typed text too. A refused one ends
            // the composition and leaves the text as it was.
            auto* input = static_cast<QInputMethodEvent*>(event);
            if (!IsNumberText(input->commitString()) || !IsNumberText(input->preeditString())) {
                if (!input->commitString().isEmpty()) {
                    QApplication::beep();
                }
                QInputMethodEvent nothing;
                QCoreApplication::sendEvent(FEdit, &nothing);
                return true;
            }
            break;
        }
        case QEvent::FocusIn: {
            // A click into the text places the cursor; every other way in selects it all.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::MouseFocusReason && MovesBetweenControls(reason)) {
                FEdit->selectAll();
            }
            break;
        }
        case QEvent::FocusOut:
            if (MovesBetweenControls(static_cast<QFocusEvent*>(event)->reason())) {
                Settle();
                emit Left();
            }
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace lodeforge
