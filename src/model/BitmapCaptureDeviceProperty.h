#pragma once

#include "UVC/UVCBitmapControl.h"

#include <memory>

// The auto-exposure mode control presented as its mode. The value is the control's cache.
class BitmapCaptureDeviceProperty {
public:
    explicit BitmapCaptureDeviceProperty(std::shared_ptr<UVCBitmapControl> control);

    const std::shared_ptr<UVCBitmapControl> control;
    const bool isCapable;

    BitmapValue value() const;
    // Always sends, also the mode already held: picking the present mode re-asserts it.
    void setValue(BitmapValue value);

    // The camera's default mode; nothing when the camera never gave one.
    void reset();
    void write();
};
