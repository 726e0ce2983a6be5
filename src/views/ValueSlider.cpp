#include "views/ValueSlider.h"

#include "views/ValueField.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLocale>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <limits>

ValueSlider::ValueSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent), m_field(new ValueField(*this, parent))
{
    // 15 high unless the style's groove and handle need more.
    setFixedSize(300, std::max(15, minimumSizeHint().height()));
    setTracking(true);
    // Only a user's input gets here: a refresh blocks the slider's signals.
    connect(this, &QSlider::valueChanged, this, [this](int position) {
        m_known = true;
        m_held = position;
        dim(false);
        showValue(position);
        emit valueSet(static_cast<float>(position));
    });
    connect(this, &QSlider::sliderMoved, this, &ValueSlider::showValueAtHandle);
    connect(this, &QSlider::sliderReleased, this, [this] {
        if (!m_held && m_displayed)
            showCameraValue();
    });
    showValue(value());
}

// The field is the row's, beside the slider; it goes with the slider.
ValueSlider::~ValueSlider()
{
    delete m_field;
}

ValueField* ValueSlider::valueField() const
{
    return m_field;
}

void ValueSlider::setUnit(Unit unit)
{
    m_unit = unit;
    showValue(value());
}

void ValueSlider::display(float minimum, float maximum, std::optional<float> value, bool enabled, float resolution)
{
    const QSignalBlocker blocker(this);
    const bool hasRange = minimum <= maximum; // false for NaN bounds too
    const int low = toPosition(minimum);
    const int high = hasRange ? toPosition(maximum) : low;
    setRange(low, high);
    m_latest = value;
    m_latestHasRange = hasRange;
    m_displayed = true;
    // While the user holds the handle, or a value the user chose is still on its way, the cached
    // value is an earlier one; moving the handle back to it would fight the hand.
    if (!isSliderDown() && !m_held) {
        m_known = value.has_value();
        setValue(hasRange && value ? toPosition(*value) : low);
    }
    setEnabled(enabled && hasRange);
    dim(!m_known);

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

void ValueSlider::choose(int position)
{
    if (position == value() && m_known) {
        showValue(position);
        return;
    }
    if (position == value()) {
        // Unknown so far, and the handle already rests there: valueChanged would not come.
        m_known = true;
        m_held = position;
        dim(false);
        showValue(position);
        emit valueSet(static_cast<float>(position));
        return;
    }
    setValue(position);
}

void ValueSlider::showCameraValue()
{
    const QSignalBlocker blocker(this);
    m_known = m_latest.has_value();
    setValue(m_latestHasRange && m_latest ? toPosition(*m_latest) : minimum());
    dim(!m_known);
    showValue(value());
}

void ValueSlider::settle(float value)
{
    if (m_held && *m_held == toPosition(value))
        m_held.reset();
}

void ValueSlider::dim(bool dimmed)
{
    // Dimmed, not disabled: the user may still set a value the camera never gave.
    if (!dimmed) {
        setGraphicsEffect(nullptr);
        return;
    }
    if (!graphicsEffect()) {
        auto* effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(0.35);
        setGraphicsEffect(effect);
    }
}

void ValueSlider::changeEvent(QEvent* event)
{
    QSlider::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && m_field)
        m_field->showSliderValue();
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
    case Unit::degrees:
        return tr("%1°").arg(number(static_cast<double>(value), 0));
    case Unit::plain:
        break;
    }
    return number(static_cast<double>(value), 0);
}

void ValueSlider::showValue(int position)
{
    setToolTip(m_known ? formatValue(static_cast<float>(position), m_unit) : QString());
    if (m_field)
        m_field->showSliderValue();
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
