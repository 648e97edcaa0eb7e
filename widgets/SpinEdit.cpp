#include "widgets/SpinEdit.h"

#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTimer>
#include <algorithm>

#include "common/IntegerText.h"
#include "widgets/Announcer.h"
#include "widgets/EditKeys.h"

namespace lodeforge {

namespace {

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

}  // namespace

TSpinEdit::TSpinEdit(QWidget* parent) : QAbstractSpinBox(parent), FStepRepeat(new QTimer(this)) {
    // The field changes nothing by itself: no acceleration, no wrapping, no correction.
    setAccelerated(false);
    setWrapping(false);
    connect(lineEdit(), &QLineEdit::textChanged, this, &TSpinEdit::Changed);
    // Every change of the text is a change of the value, for assistive tools too.
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] {
        QAccessibleValueChangeEvent changed(this, Value());
        QAccessible::updateAccessibility(&changed);
    });
    // A press into the text gives the focus by the mouse and places the cursor there.
    lineEdit()->installEventFilter(this);
    // A held button steps when the repeat timer fires, first after the delay, then at every
    // interval; releasing it over the button steps once more.
    FStepRepeat->setObjectName(QStringLiteral("stepRepeat"));
    connect(FStepRepeat, &QTimer::timeout, this, [this] {
        FStepRepeat->start(RepeatIntervalMs);
        Step(FHeldDelta);
    });
}

int TSpinEdit::Value() const {
    return ParseInteger(text().toStdString()).value_or(FMinValue);
}

void TSpinEdit::SetValue(int value) {
    // QLineEdit emits textChanged only when the text really changes.
    lineEdit()->setText(QString::number(Clamped(value)));
}

QString TSpinEdit::Text() const {
    return text();
}

void TSpinEdit::Settle() {
    const std::optional<int> value = ParseInteger(text().toStdString());
    if (value && *value != Clamped(*value)) {
        SetValue(*value);
        TAnnouncer::Of(*this).Say(
            QStringLiteral("%1 set to %2").arg(accessibleName(), QString::number(Value())));
    }
}

QRect TSpinEdit::StepButtonRect(int direction) const {
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_SpinBox, &option,
                                   direction > 0 ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown,
                                   this);
}

QValidator::State TSpinEdit::validate(QString& /*input*/, int& /*pos*/) const {
    return QValidator::Acceptable;
}

void TSpinEdit::fixup(QString& /*input*/) const {}

void TSpinEdit::stepBy(int steps) {
    // The base class steps on a button's press and repeats at its own pace; the field steps on
    // the release and with its own timer instead.
    if (!FBaseStepping && FHeldDelta == 0) {
        Step(steps > 0 ? +1 : -1);
    }
}

QAbstractSpinBox::StepEnabled TSpinEdit::stepEnabled() const {
    // A step always clamps into the range, also from a value outside it.
    return StepUpEnabled | StepDownEnabled;
}

void TSpinEdit::Step(int delta) {
    const long long stepped = static_cast<long long>(Value()) + delta;
    SetValue(static_cast<int>(std::clamp<long long>(stepped, FMinValue, FMaxValue)));
}

int TSpinEdit::Clamped(int value) const {
    return std::clamp(value, FMinValue, FMaxValue);
}

int TSpinEdit::ButtonAt(const QPoint& pos) const {
    if (StepButtonRect(+1).contains(pos)) {
        return +1;
    }
    return StepButtonRect(-1).contains(pos) ? -1 : 0;
}

bool TSpinEdit::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride &&
        WindowShortcutFor(this, *static_cast<QKeyEvent*>(event)) != nullptr) {
        event->ignore();
        return true;
    }
    if (event->type() == QEvent::InputMethod) {
        // Text an input method composes or commits is typed text too. A refused one ends the
        // composition and leaves the text as it was.
        const auto* input = static_cast<QInputMethodEvent*>(event);
        if (!IsNumberText(input->commitString()) || !IsNumberText(input->preeditString())) {
            if (!input->commitString().isEmpty()) {
                QApplication::beep();
            }
            QInputMethodEvent nothing;
            QAbstractSpinBox::event(&nothing);
            event->accept();
            return true;
        }
    }
    return QAbstractSpinBox::event(event);
}

bool TSpinEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonPress) {
        FEnteredByMouse = false;  // a press into the text: the cursor goes where it was pressed
    }
    return QAbstractSpinBox::eventFilter(watched, event);
}

void TSpinEdit::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
            Step(event->key() == Qt::Key_Up ? +1 : -1);
            event->accept();
            return;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            event->ignore();  // no step: the keys go on to the window
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            QApplication::beep();
            event->accept();
            return;
        default:
            break;
    }
    if (InsertsText(event) && !IsNumberText(event->text())) {
        QApplication::beep();
        event->accept();
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}

void TSpinEdit::wheelEvent(QWheelEvent* event) {
    event->ignore();  // no step: the wheel goes on to what holds the field
}

void TSpinEdit::focusInEvent(QFocusEvent* event) {
    QAbstractSpinBox::focusInEvent(event);
    // A click into the text places the cursor; every other way in selects it all, a press on
    // a button included (mousePressEvent).
    const Qt::FocusReason reason = event->reason();
    FEnteredByMouse = reason == Qt::MouseFocusReason;
    if (reason != Qt::MouseFocusReason && MovesBetweenControls(reason)) {
        selectAll();
    }
}

void TSpinEdit::focusOutEvent(QFocusEvent* event) {
    QAbstractSpinBox::focusOutEvent(event);
    if (MovesBetweenControls(event->reason())) {
        Settle();
        emit Left();
    }
}

void TSpinEdit::mousePressEvent(QMouseEvent* event) {
    const bool entered = FEnteredByMouse;
    FEnteredByMouse = false;
    const int delta = event->button() == Qt::LeftButton ? ButtonAt(event->position().toPoint()) : 0;
    FBaseStepping = true;  // the base shows the button pressed; its step is not taken
    QAbstractSpinBox::mousePressEvent(event);
    FBaseStepping = false;
    if (delta == 0) {
        return;
    }
    if (entered) {
        selectAll();
    }
    FHeldDelta = delta;
    FStepRepeat->start(RepeatDelayMs);
}

void TSpinEdit::mouseMoveEvent(QMouseEvent* event) {
    QAbstractSpinBox::mouseMoveEvent(event);
    if (FHeldDelta == 0) {
        return;
    }
    // Off the held button the repeats stop; coming back presses it again.
    const bool over = ButtonAt(event->position().toPoint()) == FHeldDelta;
    if (!over) {
        FStepRepeat->stop();
    } else if (!FStepRepeat->isActive()) {
        FStepRepeat->start(RepeatDelayMs);
    }
}

void TSpinEdit::mouseReleaseEvent(QMouseEvent* event) {
    QAbstractSpinBox::mouseReleaseEvent(event);
    const int held = FHeldDelta;
    FHeldDelta = 0;
    FStepRepeat->stop();
    if (held != 0 && event->button() == Qt::LeftButton &&
        ButtonAt(event->position().toPoint()) == held) {
        Step(held);
    }
}

// The base class's own repeat timers run while it shows a button pressed; the field steps
// with FStepRepeat instead.
void TSpinEdit::timerEvent(QTimerEvent* event) {
    if (FHeldDelta == 0) {
        QAbstractSpinBox::timerEvent(event);
    }
}

}  // namespace lodeforge
