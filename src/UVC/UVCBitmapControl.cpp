#include "UVC/UVCBitmapControl.h"

#include <utility>

template <>
std::optional<BitmapValue> fromRawValue<BitmapValue>(int64_t raw)
{
    switch (static_cast<BitmapValue>(raw)) {
    case BitmapValue::manual:
    case BitmapValue::autoMode:
    case BitmapValue::shutterPriority:
    case BitmapValue::aperturePriority:
        return static_cast<BitmapValue>(raw);
    }
    return std::nullopt;
}

UVCBitmapControl::UVCBitmapControl(std::shared_ptr<UsbInterface> interface, int64_t size, Selector selector,
                                   int64_t unit, int64_t interfaceNumber)
    : UVCControl(std::move(interface), size, selector, unit, interfaceNumber)
{
    update();
}

void UVCBitmapControl::setCurrent(BitmapValue mode)
{
    if (setValue(rawValue(mode), uvcSize)) {
        internalCurrent = mode;
        hasKnownValue = true;
    }
}

// GET_RES of the auto-exposure mode would list the supported modes; it is not asked. A camera
// whose current or default mode is not exactly one known bit is not offered to the user.
void UVCBitmapControl::update()
{
    checkCapability();
    if (!isCapable)
        return;
    readCurrent();
    readDefault();
}

// The auto-exposure mode is one byte whatever length the control was built with (UVC 1.5,
// 4.2.2.1.2). A failed read gives 0, which names no mode either.
void UVCBitmapControl::readCurrent()
{
    if (const auto mode = fromRawValue<BitmapValue>(getValue(UVCRequestCodes::getCurrent, 1))) {
        internalCurrent = *mode;
        hasKnownValue = true;
    } else
        isCapable = false;
}

void UVCBitmapControl::readDefault()
{
    if (const auto mode = fromRawValue<BitmapValue>(getValue(UVCRequestCodes::getDefault, 1))) {
        defaultValue = *mode;
        hasKnownDefault = true;
    } else
        isCapable = false;
}
