#pragma once

#include <QWidget>

class QLineEdit;
class QTimer;
class QToolButton;

namespace lodeforge {

// A number field: a line edit with small up/down buttons at its right edge. The text is free
// (pastes are taken as they are); its value is read with ParseInteger and is MinValue() when the
// text holds no number. Stepping and leaving the field bring the value into [MinValue, MaxValue].
class TSpinEdit : public QWidget {
    Q_OBJECT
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
    // the nearest of them; text that reads as no number stays (its value is MinValue()).
    void Settle();
    QLineEdit* LineEdit() const { return FEdit; }
    QToolButton* UpButton() const { return FUpButton; }
    QToolButton* DownButton() const { return FDownButton; }

  signals:
    // Once per change of the text, whatever made it.
    void Changed();
    // The focus went on to another control, after the text settled.
    void Left();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Step(int delta);
    int Clamped(int value) const;

    QLineEdit* FEdit;
    QToolButton* FUpButton;
    QToolButton* FDownButton;
    QTimer* FStepRepeat;  // while a step button is held
    int FHeldDelta = 0;
    int FMinValue = 0;
    int FMaxValue = 100;
};

}  // namespace lodeforge
