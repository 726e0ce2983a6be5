#include "model/NumberCaptureDeviceProperty.h"

#include "model/FloatConversion.h"

#include "model/Required.h"

NumberCaptureDeviceProperty::NumberCaptureDeviceProperty(std::shared_ptr<UVCIntControl> control_)
    : control(required(std::move(control_)))
    , isCapable(control->isCapable)
    , minimum(FloatConversion::toFloat(control->minimum))
    , maximum(FloatConversion::toFloat(control->maximum))
    , resolution(FloatConversion::toFloat(control->resolution))
{
}

float NumberCaptureDeviceProperty::value() const
{
    return FloatConversion::toFloat(control->current());
}

void NumberCaptureDeviceProperty::setValue(float newValue)
{
    // Float equality: -0.0 equals 0.0, so a slider resting on zero sends nothing. A cache never
    // filled holds no value of the camera's to be equal to: the value is sent.
    if (control->hasKnownValue && newValue == value())
        return;
    if (const auto integer = FloatConversion::toInteger(newValue))
        control->setCurrent(*integer);
}

// A default the camera never gave is not sent (see UVCControl::hasKnownDefault).
void NumberCaptureDeviceProperty::reset()
{
    if (control->hasKnownDefault)
        control->setCurrent(control->defaultValue);
}

void NumberCaptureDeviceProperty::read()
{
    control->readCurrent();
}

// A value never read from the camera nor set by the user is not the camera's: sending it would
// change the camera (to 0) rather than keep it in step.
void NumberCaptureDeviceProperty::write()
{
    if (!control->hasKnownValue)
        return;
    control->setCurrent(control->current());
}
