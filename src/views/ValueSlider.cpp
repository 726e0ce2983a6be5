#include "views/ValueSlider.h"

#include <QLocale>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <limits>

ValueSlider::ValueSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    // 15 high unless the style's groove and handle need more.
    setFixedSize(300, std::max(15, minimumSizeHint().height()));
    setTracking(true);
    connect(this, &QSlider::valueChanged, this, [this](int position) {
        showValue(position);
        emit valueSet(static_cast<float>(position));
    });
    connect(this, &QSlider::sliderMoved, this, &ValueSlider::showValueAtHandle);
    showValue(value());
}

void ValueSlider::setUnit(Unit unit)
{
    m_unit = unit;
    showValue(value());
}

void ValueSlider::display(float minimum, float maximum, float value, bool enabled, float resolution)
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

    // Steps in whole multiples of the camera's resolution, so a key press lands on a value the
    // camera takes; the range is computed in 64 bits, as an exposure range may span all of int.
    const int step = std::max(1, toPosition(resolution));
    const qint64 range = static_cast<qint64>(high) - low;
    const qint64 tenth = range / 10 / step * step;
    setSingleStep(step);
    setPageStep(static_cast<int>(std::clamp<qint64>(tenth, step, std::numeric_limits<int>::max())));
    showValue(this->value());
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

QString ValueSlider::formatValue(float value, Unit unit)
{
    // A reading such as "4600 K" is read at a glance; a group separator only adds noise, and
    // whether the system locale brings one must not change what the user sees.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const auto number = [&locale](double v, int decimals) {
        // Whole values without decimals; others with as many as the unit can carry.
        QString text = locale.toString(v, 'f', decimals);
        if (decimals > 0 && text.contains(locale.decimalPoint())) {
            while (text.endsWith(locale.zeroDigit()))
                text.chop(1);
            if (text.endsWith(locale.decimalPoint()))
                text.chop(locale.decimalPoint().size());
        }
        return text;
    };
    switch (unit) {
    case Unit::hundredMicroseconds:
        //: exposure time in milliseconds
        return tr("%1 ms").arg(number(static_cast<double>(value) / 10.0, 1));
    case Unit::kelvin:
        //: colour temperature in kelvin
        return tr("%1 K").arg(number(static_cast<double>(value), 0));
    case Unit::arcSeconds:
        //: an angle in degrees
        return tr("%1°").arg(number(static_cast<double>(value) / 3600.0, 2));
    case Unit::plain:
        break;
    }
    return number(static_cast<double>(value), 0);
}

void ValueSlider::showValue(int position)
{
    setToolTip(formatValue(static_cast<float>(position), m_unit));
}

void ValueSlider::showValueAtHandle(int position)
{
    // While dragging, the value rides beside the handle; the hover tooltip would only come once
    // the pointer rests.
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.sliderPosition = position;
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    QToolTip::showText(mapToGlobal(handle.topLeft()), formatValue(static_cast<float>(position), m_unit), this);
}
