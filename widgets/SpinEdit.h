#pragma once

#include <QAbstractSpinBox>

class QLineEdit;
class QTimer;

namespace lodeforge {

// A number field with small up/down buttons at its right edge. The text is free (pastes are
// taken as they are, typed characters are filtered); its value is read with ParseInteger and is
// MinValue() when the text holds no number. Stepping and leaving the field bring the value into
// [MinValue, MaxValue]. Unlike a QSpinBox it raises Changed for every change of the text, lets
// values outside the range stand while typing, steps neither on the wheel nor on Page Up/Down,
// and steps a button on its release (and, while it is held, after 400 ms and then every 100 ms).
class TSpinEdit : public QAbstractSpinBox {
    Q_OBJECT
    // For assistive technology: the value the field reads as.
    Q_PROPERTY(int value READ Value WRITE SetValue NOTIFY Changed USER true)
    // Its range, which assistive technology reads as the value's minimum and maximum.
    Q_PROPERTY(int minimum READ MinValue)
    Q_PROPERTY(int maximum READ MaxValue)
  public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    int MinValue() const { return FMinValue; }
    int MaxValue() const { return FMaxValue; }
    void SetMinValue(int value) { FMinValue = value; }
    void SetMaxValue(int value) { FMaxValue = value; }

    // The value the text reads as, not clamped; MinValue() when it reads as no number.
    int Value() const;
    // Shows `value` clamped to [MinValue, MaxValue] as decimal text.
    void SetValue(int value);
    QString Text() const;
    // What leaving the field does to its text: a number outside [MinValue, MaxValue] is set to
    // the nearest of them, which the window says to assistive tools ("Width set to 20"); text
    // that reads as no number stays (its value is MinValue()).
    void Settle();
    QLineEdit* LineEdit() const { return lineEdit(); }
    // Where the up (+1) or down (-1) button is, in the field's coordinates.
    QRect StepButtonRect(int direction) const;

    // QAbstractSpinBox: any text is acceptable (typing is filtered by key, pasting is not), a
    // step is the field's own.
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    void stepBy(int steps) override;

  signals:
    // Once per change of the text, whatever made it.
    void Changed();
    // The focus went on to another control, after the text settled.
    void Left();

  protected:
    StepEnabled stepEnabled() const override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

  private:
    void Step(int delta);
    int Clamped(int value) const;
    // +1 over the up button, -1 over the down button, 0 elsewhere.
    int ButtonAt(const QPoint& pos) const;

    QTimer* FStepRepeat;           // while a step button is held
    int FHeldDelta = 0;            // the held button's step, 0 while none is held
    bool FBaseStepping = false;    // QAbstractSpinBox's own press handling is running
    bool FEnteredByMouse = false;  // the focus came by a mouse press not yet delivered
    int FMinValue = 0;
    int FMaxValue = 100;
};

}  // namespace lodeforge
