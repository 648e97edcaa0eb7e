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

    int MinValue() const { return minValue_; }
    int MaxValue() const { return maxValue_; }
    void SetMinValue(int value) { minValue_ = value; }
    void SetMaxValue(int value) { maxValue_ = value; }

    // The value the text reads as, not clamped; MinValue() when it reads as no number.
    int Value() const;
    // Shows `value` clamped to [MinValue, MaxValue] as decimal text.
    void SetValue(int value);
    QString Text() const;
    // What leaving the field does to its text: a number outside [MinValue, MaxValue] is set to
    // the nearest of them; text that reads as no number stays (its value is MinValue()).
    void Settle();
    QLineEdit* LineEdit() const { return edit_; }
    QToolButton* UpButton() const { return upButton_; }
    QToolButton* DownButton() const { return downButton_; }

  signals:
    // Once per change of the text, whatever made it.
    void Changed();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Step(int delta);
    int Clamped(int value) const;

    QLineEdit* edit_;
    QToolButton* upButton_;
    QToolButton* downButton_;
    QTimer* stepRepeat_;  // while a step button is held
    int heldDelta_ = 0;
    int minValue_ = 0;
    int maxValue_ = 100;
};

}  // namespace lodeforge
