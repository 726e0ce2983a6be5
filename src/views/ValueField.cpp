#include "views/ValueField.h"

#include "views/ValueSlider.h"

#include <QKeyEvent>
#include <QLocale>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Wide enough for the readings of the usual controls ("-180°", "4600 K", "1000.0 ms") in every
// field, so the sliders of a panel line up; a wider reading widens its own field.
const QString kWidestUsualReading = QStringLiteral("-8888.8 ms");

// How many raw units of the control one unit shown stands for.
double rawPerShownUnit(ValueSlider::Unit unit)
{
    switch (unit) {
    case ValueSlider::Unit::hundredMicroseconds:
        return 10.0;
    case ValueSlider::Unit::arcSeconds:
        return 3600.0;
    case ValueSlider::Unit::kelvin:
    case ValueSlider::Unit::degrees:
    case ValueSlider::Unit::plain:
        break;
    }
    return 1.0;
}

} // namespace

ValueField::ValueField(ValueSlider& slider, QWidget* parent) : QLineEdit(parent), m_slider(slider)
{
    setObjectName(QStringLiteral("valueField"));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QLineEdit::returnPressed, this, &ValueField::send);
}

void ValueField::showSliderValue()
{
    const QString reading = m_slider.hasKnownValue()
        ? ValueSlider::formatValue(static_cast<float>(m_slider.value()), m_slider.unit())
        : QStringLiteral("—");
    setEnabled(m_slider.isEnabled());
    setAccessibleName(m_slider.accessibleName());

    // The widest of the usual readings and of this control's range ends, so typing a value never
    // makes the row jump.
    int textWidth = fontMetrics().horizontalAdvance(kWidestUsualReading);
    for (int end : {m_slider.minimum(), m_slider.maximum()})
        textWidth = std::max(textWidth, fontMetrics().horizontalAdvance(ValueSlider::formatValue(static_cast<float>(end), m_slider.unit())));
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QSize frame = style()->sizeFromContents(QStyle::CT_LineEdit, &option,
                                                  QSize(textWidth + 2 * 4, fontMetrics().height()), this);
    if (width() != frame.width() || minimumWidth() != frame.width())
        setFixedWidth(frame.width());

    // What the user is typing stays until Return, Escape or leaving the field.
    if (isModified())
        return;
    setText(reading);
    setModified(false);
}

std::optional<int> ValueField::positionFor(const QString& typed) const
{
    QString text = typed.trimmed();
    // The unit may be typed or left out: everything after the number is ignored.
    qsizetype end = 0;
    while (end < text.size() && (text[end].isDigit() || text[end] == u'-' || text[end] == u'+' || text[end] == u'.'
                                 || text[end] == u',' || text[end] == QChar(0x2212)))
        ++end;
    text = text.left(end);
    text.replace(QChar(0x2212), u'-');
    if (text.isEmpty())
        return std::nullopt;

    // The user's own decimal sign first ("15,6" in German), then the point everyone also types.
    QLocale locale;
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    double shown = locale.toDouble(text, &ok);
    if (!ok)
        shown = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(shown))
        return std::nullopt;

    const double raw = shown * rawPerShownUnit(m_slider.unit());
    const double low = m_slider.minimum();
    const double high = m_slider.maximum();
    const double step = std::max(1, m_slider.singleStep());
    // Onto the camera's step, counted from its minimum; a step past the maximum goes back one.
    double position = low + std::round((std::clamp(raw, low, high) - low) / step) * step;
    if (position > high)
        position -= step;
    return static_cast<int>(std::clamp(position, low, high));
}

void ValueField::send()
{
    const auto position = positionFor(text());
    setModified(false);
    if (!position) {
        restore();
        return;
    }
    m_slider.choose(*position);
    showSliderValue();
    selectAll();
}

void ValueField::restore()
{
    setModified(false);
    showSliderValue();
}

void ValueField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && isModified()) {
        restore();
        selectAll();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void ValueField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    restore();
}
