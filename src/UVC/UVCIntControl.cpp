#include "UVC/UVCIntControl.h"

#include <utility>

UVCIntControl::UVCIntControl(std::shared_ptr<UsbInterface> interface, int64_t size, Selector selector, int64_t unit,
                             int64_t interfaceNumber, bool isSigned)
    : UVCControl(std::move(interface), size, selector, unit, interfaceNumber), uvcSigned(isSigned)
{
    update();
}

int64_t UVCIntControl::decoded(int64_t raw) const
{
    if (!uvcSigned || uvcSize < 1 || uvcSize >= 8)
        return raw;
    const int shift = static_cast<int>(64 - 8 * uvcSize);
    return static_cast<int64_t>(static_cast<uint64_t>(raw) << shift) >> shift;
}

// A value stored before signed controls were read as signed (a profile's 65526 for -10) puts the
// same bytes on the wire; the cache keeps the value as the camera means it.
void UVCIntControl::setCurrent(int64_t value)
{
    if (setValue(value, uvcSize)) {
        _current = decoded(value);
        hasKnownValue = true;
    }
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
    // An unsigned control whose minimum still lands above its maximum (a camera that sends a
    // negative bound for a control defined unsigned) is taken as starting at 0.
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
    if (readRequest(UVCRequestCodes::getCurrent, uvcSize, value) == UsbError::Ok) {
        _current = decoded(value);
        hasKnownValue = true;
    }
}

void UVCIntControl::readMinimum()
{
    minimum = decoded(getValue(UVCRequestCodes::getMinimum, uvcSize));
}

void UVCIntControl::readMaximum()
{
    maximum = decoded(getValue(UVCRequestCodes::getMaximum, uvcSize));
}

void UVCIntControl::readDefault()
{
    int64_t value = 0;
    hasKnownDefault = readRequest(UVCRequestCodes::getDefault, uvcSize, value) == UsbError::Ok;
    defaultValue = decoded(value);
}

void UVCIntControl::readResolution()
{
    resolution = getValue(UVCRequestCodes::getRessolution, uvcSize);
}
