#pragma once

#include "UVC/UVCControl.h"

#include <optional>

// The auto-exposure mode control: a one-byte bitmap in which exactly one bit names the mode.
class UVCBitmapControl : public UVCControl {
public:
    enum class BitmapValue : int64_t {
        manual = 1,
        autoMode = 2, // the mode named `auto` (a C++ keyword)
        shutterPriority = 4,
        aperturePriority = 8,
    };

    UVCBitmapControl(std::shared_ptr<UsbInterface> interface, int64_t size, Selector selector, int64_t unit,
                     int64_t interfaceNumber);

    BitmapValue defaultValue = BitmapValue::manual;
    std::atomic<BitmapValue> internalCurrent = BitmapValue::manual;

    BitmapValue current() const { return internalCurrent; }
    // Sends SET_CUR with the mode's bit (also for the mode already held); caches it when accepted.
    void setCurrent(BitmapValue mode);

    virtual void update();
    virtual void readCurrent();
    virtual void readDefault();
};

using BitmapValue = UVCBitmapControl::BitmapValue;

template <>
std::optional<BitmapValue> fromRawValue<BitmapValue>(int64_t raw);
