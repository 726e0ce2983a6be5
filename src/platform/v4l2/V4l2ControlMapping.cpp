#include "platform/v4l2/V4l2ControlMapping.h"

#include <linux/videodev2.h>

#include <array>

namespace {
using Kind = VideoControlEntities::Kind;
using Conversion = V4l2ControlMapping::Conversion;

// Selector codes from UVC 1.5 A.9.4 (camera terminal) and A.9.5 (processing unit); the
// V4L2 ids are the ones the kernel's UVC driver registers for them.
constexpr std::array kMappings{
    V4l2ControlMapping{Kind::inputTerminal, 0x02, V4L2_CID_EXPOSURE_AUTO, 0, 1, Conversion::exposureMode, "auto-exposure mode"},
    V4l2ControlMapping{Kind::inputTerminal, 0x03, V4L2_CID_EXPOSURE_AUTO_PRIORITY, 0, 1, Conversion::plain, "auto-exposure priority"},
    V4l2ControlMapping{Kind::inputTerminal, 0x04, V4L2_CID_EXPOSURE_ABSOLUTE, 0, 4, Conversion::plain, "exposure time (absolute)"},
    V4l2ControlMapping{Kind::inputTerminal, 0x06, V4L2_CID_FOCUS_ABSOLUTE, 0, 2, Conversion::plain, "focus (absolute)"},
    V4l2ControlMapping{Kind::inputTerminal, 0x08, V4L2_CID_FOCUS_AUTO, 0, 1, Conversion::plain, "focus, auto"},
    V4l2ControlMapping{Kind::inputTerminal, 0x09, V4L2_CID_IRIS_ABSOLUTE, 0, 2, Conversion::plain, "iris (absolute)"},
    V4l2ControlMapping{Kind::inputTerminal, 0x0B, V4L2_CID_ZOOM_ABSOLUTE, 0, 2, Conversion::plain, "zoom (absolute)"},
    V4l2ControlMapping{Kind::inputTerminal, 0x0D, V4L2_CID_PAN_ABSOLUTE, V4L2_CID_TILT_ABSOLUTE, 8, Conversion::panTilt, "pan/tilt (absolute)"},
    V4l2ControlMapping{Kind::inputTerminal, 0x11, V4L2_CID_PRIVACY, 0, 1, Conversion::plain, "privacy"},
    V4l2ControlMapping{Kind::processingUnit, 0x01, V4L2_CID_BACKLIGHT_COMPENSATION, 0, 2, Conversion::plain, "backlight compensation"},
    V4l2ControlMapping{Kind::processingUnit, 0x02, V4L2_CID_BRIGHTNESS, 0, 2, Conversion::plain, "brightness"},
    V4l2ControlMapping{Kind::processingUnit, 0x03, V4L2_CID_CONTRAST, 0, 2, Conversion::plain, "contrast"},
    V4l2ControlMapping{Kind::processingUnit, 0x04, V4L2_CID_GAIN, 0, 2, Conversion::plain, "gain"},
    V4l2ControlMapping{Kind::processingUnit, 0x05, V4L2_CID_POWER_LINE_FREQUENCY, 0, 1, Conversion::plain, "power line frequency"},
    V4l2ControlMapping{Kind::processingUnit, 0x06, V4L2_CID_HUE, 0, 2, Conversion::plain, "hue"},
    V4l2ControlMapping{Kind::processingUnit, 0x07, V4L2_CID_SATURATION, 0, 2, Conversion::plain, "saturation"},
    V4l2ControlMapping{Kind::processingUnit, 0x08, V4L2_CID_SHARPNESS, 0, 2, Conversion::plain, "sharpness"},
    V4l2ControlMapping{Kind::processingUnit, 0x09, V4L2_CID_GAMMA, 0, 2, Conversion::plain, "gamma"},
    V4l2ControlMapping{Kind::processingUnit, 0x0A, V4L2_CID_WHITE_BALANCE_TEMPERATURE, 0, 2, Conversion::plain, "white balance temperature"},
    V4l2ControlMapping{Kind::processingUnit, 0x0B, V4L2_CID_AUTO_WHITE_BALANCE, 0, 1, Conversion::plain, "white balance temperature, auto"},
    V4l2ControlMapping{Kind::processingUnit, 0x10, V4L2_CID_HUE_AUTO, 0, 1, Conversion::plain, "hue, auto"},
};
} // namespace

const V4l2ControlMapping* V4l2ControlMapping::find(VideoControlEntities::Kind unit, uint8_t selector)
{
    for (const auto& mapping : kMappings) {
        if (mapping.unit == unit && mapping.selector == selector)
            return &mapping;
    }
    return nullptr;
}

std::span<const V4l2ControlMapping> V4l2ControlMapping::all()
{
    return kMappings;
}
