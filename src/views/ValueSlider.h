#pragma once

#include <QSlider>
#include <QString>

// A horizontal slider over a Float range, framed to 300 x 15. Camera values are whole numbers
// (a control's integers converted to Float), so each slider position is one value: dragging
// passes every intermediate value on, one valueSet per position, with nothing held back.
//
// display() shows a model value without emitting anything, so a refresh never writes back.
//
// The value is shown as a tooltip, on hover and beside the handle while it is dragged, in the
// unit UVC gives the control where it gives one. From the keyboard an arrow key moves one step
// of the camera's resolution and Page Up/Down a tenth of the range.
class ValueSlider : public QSlider {
    Q_OBJECT
public:
    // How a control's raw value reads (UVC 1.5, 4.2.2.1 and 4.2.2.3).
    enum class Unit {
        plain,
        hundredMicroseconds, // exposure time: shown in milliseconds
        kelvin,              // white-balance temperature
        arcSeconds,          // pan and tilt: shown in degrees
    };

    explicit ValueSlider(QWidget* parent = nullptr);

    void setUnit(Unit unit);
    Unit unit() const { return m_unit; }

    // A camera may report a minimum above its maximum; there is no range to offer then, so the
    // slider rests disabled at the minimum. A resolution below one step moves by one.
    void display(float minimum, float maximum, float value, bool enabled, float resolution = 1.0f);

    static int toPosition(float value);
    // The value as the tooltip shows it, in the user's locale ("15.6 ms", "4600 K", "-10°").
    static QString formatValue(float value, Unit unit);

signals:
    void valueSet(float value);

private:
    void showValue(int position);
    void showValueAtHandle(int position);

    Unit m_unit = Unit::plain;
};
