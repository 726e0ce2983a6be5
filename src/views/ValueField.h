#pragma once

#include <QLineEdit>

#include <optional>

class ValueSlider;

// The value of a slider, shown beside it at all times in the control's unit ("15.6 ms",
// "4600 K", "-10°", "128"), and "—" while the camera has not given it.
//
// It is also where a value is typed: Return sends it (in the unit shown, the unit itself may be
// left out; clamped to the camera's range and moved onto the camera's step), Escape and leaving
// the field put the shown value back. A refresh never replaces what the user is typing.
class ValueField : public QLineEdit {
    Q_OBJECT
public:
    ValueField(ValueSlider& slider, QWidget* parent = nullptr);

    // Called by the slider after every change of its value, range, unit or state.
    void showSliderValue();

    // What typed text stands for as a slider position, in the slider's unit, range and step;
    // nothing when it is no number.
    std::optional<int> positionFor(const QString& text) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void send();
    void restore();

    ValueSlider& m_slider;
};
