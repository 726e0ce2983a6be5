#include "model/MultipleCaptureDeviceProperty.h"

#include "model/FloatConversion.h"

#include "model/Required.h"

using FloatConversion::toFloat;

MultipleCaptureDeviceProperty::MultipleCaptureDeviceProperty(std::shared_ptr<UVCMultipleIntControl> control_)
    : control(required(std::move(control_)))
    , isCapable(control->isCapable)
    , minimum1(toFloat(control->minimum1))
    , minimum2(toFloat(control->minimum2))
    , maximum1(toFloat(control->maximum1))
    , maximum2(toFloat(control->maximum2))
    , resolution1(toFloat(control->resolution1))
    , resolution2(toFloat(control->resolution2))
{
}

float MultipleCaptureDeviceProperty::value1() const
{
    return toFloat(control->current1());
}

float MultipleCaptureDeviceProperty::value2() const
{
    return toFloat(control->current2());
}

void MultipleCaptureDeviceProperty::setValue1(float newValue)
{
    if (control->hasKnownValue && newValue == value1())
        return;
    if (const auto integer = FloatConversion::toInteger(newValue))
        control->setCurrent1(*integer);
}

void MultipleCaptureDeviceProperty::setValue2(float newValue)
{
    if (control->hasKnownValue && newValue == value2())
        return;
    if (const auto integer = FloatConversion::toInteger(newValue))
        control->setCurrent2(*integer);
}

void MultipleCaptureDeviceProperty::reset()
{
    if (!control->hasKnownDefault)
        return;
    control->setCurrent1(control->defaultValue1);
    control->setCurrent2(control->defaultValue2);
}

void MultipleCaptureDeviceProperty::write()
{
    if (!control->hasKnownValue)
        return;
    control->setCurrent1(control->current1());
    control->setCurrent2(control->current2());
}
