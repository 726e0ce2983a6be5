#include "UVC/UVCIntControl.h"

#include <utility>

UVCIntControl::UVCIntControl(std::shared_ptr<UsbInterface> interface, int64_t size, Selector selector, int64_t unit,
                             int64_t interfaceNumber)
    : UVCControl(std::move(interface), size, selector, unit, interfaceNumber)
{
    update();
}

void UVCIntControl::setCurrent(int64_t value)
{
    if (setValue(value, uvcSize))
        _current = value;
}

void UVCIntControl::update()
{
    checkCapability();
    if (!isCapable)
        return;
    readMinimum();
    readDefault();
    readMaximum();
    readCurrent();
    readResolution();
    // Values arrive unsigned, so a negative minimum (a 2-byte -64 reads as 65472) lands above the
    // maximum. Such a range is taken as starting at 0; the control stays usable from 0 up.
    if (maximum < minimum)
        minimum = 0;
    // A range of one value leaves nothing to adjust.
    isCapable = minimum != maximum;
}

// The periodic re-read lands here. A refused GET_CUR (a camera busy streaming, a stall while an
// automatic mode runs) keeps the cached value: storing 0 would make the next periodic push write
// 0 to the camera.
void UVCIntControl::readCurrent()
{
    int64_t value = 0;
    if (readRequest(UVCRequestCodes::getCurrent, uvcSize, value) == UsbError::Ok)
        _current = value;
}

void UVCIntControl::readMinimum()
{
    minimum = getValue(UVCRequestCodes::getMinimum, uvcSize);
}

void UVCIntControl::readMaximum()
{
    maximum = getValue(UVCRequestCodes::getMaximum, uvcSize);
}

void UVCIntControl::readDefault()
{
    defaultValue = getValue(UVCRequestCodes::getDefault, uvcSize);
}

void UVCIntControl::readResolution()
{
    resolution = getValue(UVCRequestCodes::getRessolution, uvcSize);
}
