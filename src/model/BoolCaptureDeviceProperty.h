#pragma once

#include "UVC/UVCBoolControl.h"

#include <memory>

// One on/off control presented as a Bool. The value is the control's cache.
class BoolCaptureDeviceProperty {
public:
    explicit BoolCaptureDeviceProperty(std::shared_ptr<UVCBoolControl> control);

    const std::shared_ptr<UVCBoolControl> control;
    const bool isCapable;

    bool value() const;
    // Sends only when value differs from the cached state, or when the state was never known.
    void setValue(bool value);

    // The camera's default state; nothing when the camera never gave one.
    void reset();
    void write();
};
