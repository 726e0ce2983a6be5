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
    if (!control->hasKnownValue || newValue != control->isEnabled())
        control->setIsEnabled(newValue);
}

void BoolCaptureDeviceProperty::reset()
{
    if (control->hasKnownDefault)
        control->setIsEnabled(control->defaultValue);
}

// An automatic mode whose state was never read stays as the camera has it: pushing the unknown
// state as "off" would turn the camera's automatic mode off on every tick.
void BoolCaptureDeviceProperty::write()
{
    if (!control->hasKnownValue)
        return;
    control->setIsEnabled(control->isEnabled());
}
