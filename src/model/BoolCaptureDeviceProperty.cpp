#include "model/BoolCaptureDeviceProperty.h"

#include "model/Required.h"

BoolCaptureDeviceProperty::BoolCaptureDeviceProperty(std::shared_ptr<UVCBoolControl> control_)
    : control(required(std::move(control_))), isCapable(control->isCapable)
{
}

bool BoolCaptureDeviceProperty::value() const
{
    return control->isEnabled();
}

void BoolCaptureDeviceProperty::setValue(bool newValue)
{
    if (newValue != control->isEnabled())
        control->setIsEnabled(newValue);
}

void BoolCaptureDeviceProperty::reset()
{
    control->setIsEnabled(control->defaultValue);
}

void BoolCaptureDeviceProperty::write()
{
    control->setIsEnabled(control->isEnabled());
}
