#pragma once

#include <QPointer>
#include <QSlider>
#include <QString>

#include <optional>

class ValueField;

// A horizontal slider over a Float range, framed to 300 x 15. Camera values are whole numbers
// (a control's integers converted to Float), so each slider position is one value: dragging
// passes every intermediate value on, one valueSet per position, with nothing held back.
//
// display() shows a model value without emitting anything, so a refresh never writes back. A
// value the camera never gave is shown as unknown: the slider dimmed, its field "—".
//
// The value the user chose (by drag, key, wheel or typing) stays where the user put it until
// the camera has answered for that very value (settle()): a refresh in between shows an earlier
// answer, and moving the handle back there would make the next key press start from a stale
// value. Once settled, the camera's value is shown, also when the camera refused.
//
// The value is shown in its field beside the slider (valueField(), laid out by the row that
// holds the slider), as a tooltip, and beside the handle while it is dragged, in the unit UVC
// gives the control where it gives one. From the keyboard an arrow key moves one step of the
// camera's resolution and Page Up/Down a tenth of the range.
class ValueSlider : public QSlider {
    Q_OBJECT
public:
    // How a control's raw value reads (UVC 1.5, 4.2.2.1 and 4.2.2.3).
    enum class Unit {
        plain,
        hundredMicroseconds, // exposure time: shown in milliseconds
        kelvin,              // white-balance temperature
        arcSeconds,          // an angle on the wire: shown in degrees
        degrees,             // pan and tilt as the model keeps them (whole degrees)
    };

    // The value field is created with the same parent, for the row to lay out beside the slider.
    explicit ValueSlider(QWidget* parent = nullptr);
    ~ValueSlider() override;

    void setUnit(Unit unit);
    Unit unit() const { return m_unit; }
    ValueField* valueField() const;

    // A camera may report a minimum above its maximum; there is no range to offer then, so the
    // slider rests disabled at the minimum. A resolution below one step moves by one. No value:
    // the camera never gave one; the handle rests at the minimum, dimmed.
    void display(float minimum, float maximum, std::optional<float> value, bool enabled, float resolution = 1.0f);
    bool hasKnownValue() const { return m_known; }

    // The user's choice from elsewhere (the value field): moves the handle and sets the value,
    // also the one the handle already shows when the camera's value is unknown.
    void choose(int position);
    // The camera has answered the request for this value: a refresh shows the camera's value
    // again, unless the user has chosen another one meanwhile.
    void settle(float value);
    // The position the user chose and the camera has not answered yet.
    std::optional<int> heldPosition() const { return m_held; }

    static int toPosition(float value);
    // The value as the tooltip shows it, in the user's locale ("15.6 ms", "4600 K", "-10°").
    static QString formatValue(float value, Unit unit);

signals:
    void valueSet(float value);

protected:
    void changeEvent(QEvent* event) override;

private:
    void showValue(int position);
    void showValueAtHandle(int position);
    void dim(bool dimmed);
    void showCameraValue();

    Unit m_unit = Unit::plain;
    bool m_known = true;
    std::optional<int> m_held;
    // The model's value as last given to display(), shown once the hand lets go: another
    // program may have changed the value while the user held the handle.
    std::optional<float> m_latest;
    bool m_latestHasRange = true;
    bool m_displayed = false;
    QPointer<ValueField> m_field;
};
