#pragma once

#include <QSlider>

// A horizontal slider over a Float range, framed to 300 x 15. Camera values are whole numbers
// (a control's integers converted to Float), so each slider position is one value: dragging
// passes every intermediate value on, one valueSet per position, with nothing held back.
//
// display() shows a model value without emitting anything, so a refresh never writes back.
class ValueSlider : public QSlider {
    Q_OBJECT
public:
    explicit ValueSlider(QWidget* parent = nullptr);

    // A camera may report a minimum above its maximum; there is no range to offer then, so the
    // slider rests disabled at the minimum.
    void display(float minimum, float maximum, float value, bool enabled);

    static int toPosition(float value);

signals:
    void valueSet(float value);
};
