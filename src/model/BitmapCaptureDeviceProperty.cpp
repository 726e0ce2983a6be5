#include "model/BitmapCaptureDeviceProperty.h"

#include "model/Required.h"

BitmapCaptureDeviceProperty::BitmapCaptureDeviceProperty(std::shared_ptr<UVCBitmapControl> control_)
    : control(required(std::move(control_))), isCapable(control->isCapable)
{
}

BitmapValue BitmapCaptureDeviceProperty::value() const
{
    return control->current();
}

void BitmapCaptureDeviceProperty::setValue(BitmapValue newValue)
{
    control->setCurrent(newValue);
}

void BitmapCaptureDeviceProperty::reset()
{
    if (control->hasKnownDefault)
        control->setCurrent(control->defaultValue);
}

void BitmapCaptureDeviceProperty::write()
{
    if (!control->hasKnownValue)
        return;
    control->setCurrent(control->current());
}
