#include "UVC/UVCBoolControl.h"

#include <utility>

UVCBoolControl::UVCBoolControl(std::shared_ptr<UsbInterface> interface, int64_t size, Selector selector,
                               int64_t unit, int64_t interfaceNumber)
    : UVCControl(std::move(interface), size, selector, unit, interfaceNumber)
{
    update();
}

void UVCBoolControl::setIsEnabled(bool enabled)
{
    if (setValue(enabled ? 1 : 0, uvcSize)) {
        _isEnabled = enabled;
        hasKnownValue = true;
    }
}

// No range check: an on/off control the camera answers GET_INFO for is usable.
void UVCBoolControl::update()
{
    checkCapability();
    if (!isCapable)
        return;
    readCurrent();
    readDefault();
}

// Any non-zero answer is on. A refused GET_CUR keeps the cached state rather than turning an
// automatic mode off in the cache, which the next periodic push would send to the camera.
void UVCBoolControl::readCurrent()
{
    int64_t value = 0;
    if (readRequest(UVCRequestCodes::getCurrent, uvcSize, value) == UsbError::Ok) {
        _isEnabled = value != 0;
        hasKnownValue = true;
    }
}

void UVCBoolControl::readDefault()
{
    int64_t value = 0;
    hasKnownDefault = readRequest(UVCRequestCodes::getDefault, uvcSize, value) == UsbError::Ok;
    defaultValue = value != 0;
}
