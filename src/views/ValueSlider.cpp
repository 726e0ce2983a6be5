#include "views/ValueSlider.h"

#include <QSignalBlocker>

#include <cmath>
#include <limits>

ValueSlider::ValueSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setFixedSize(300, 15);
    setTracking(true);
    connect(this, &QSlider::valueChanged, this, [this](int position) { emit valueSet(static_cast<float>(position)); });
}

void ValueSlider::display(float minimum, float maximum, float value, bool enabled)
{
    const QSignalBlocker blocker(this);
    const bool hasRange = minimum <= maximum; // false for NaN bounds too
    const int low = toPosition(minimum);
    const int high = hasRange ? toPosition(maximum) : low;
    setRange(low, high);
    // While the user holds the handle the camera is still catching up with the drag: the cached
    // value is an earlier position, and moving the handle back to it would fight the hand.
    if (!isSliderDown())
        setValue(hasRange ? toPosition(value) : low);
    setEnabled(enabled && hasRange);
}

int ValueSlider::toPosition(float value)
{
    // A four-byte control (exposure time) may report bounds beyond int; the slider cannot go
    // there, so such values are pinned to the ends of int's range.
    if (std::isnan(value))
        return 0;
    const double rounded = std::round(static_cast<double>(value));
    if (rounded <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (rounded >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(rounded);
}
