#pragma once

#include "platform/v4l2/VideoControlEntities.h"

#include <cstdint>
#include <span>

// How a UVC control of the camera terminal or processing unit appears as V4L2 controls under
// the kernel's UVC driver: which control id carries it and how its value converts.
struct V4l2ControlMapping {
    enum class Conversion {
        plain,        // the V4L2 value is the UVC value
        exposureMode, // V4L2 menu index <-> UVC auto-exposure bitmap (1/2/4/8)
        panTilt,      // two V4L2 controls <-> one 8-byte payload: pan in bytes 0-3, tilt in 4-7
    };

    VideoControlEntities::Kind unit;
    uint8_t selector;
    uint32_t controlId;
    uint32_t secondControlId; // 0 unless the control is a pair
    uint8_t wireLength;       // the control's length on the wire (UVC 1.5, 4.2.2)
    Conversion conversion;
    const char* name;

    // The mapping of a control, or null when the driver has no V4L2 control for it.
    static const V4l2ControlMapping* find(VideoControlEntities::Kind unit, uint8_t selector);
    static std::span<const V4l2ControlMapping> all();
};
