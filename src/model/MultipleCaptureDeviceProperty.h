#pragma once

#include "UVC/UVCMultipleIntControl.h"

#include <memory>

// The pan/tilt control presented as two Floats. Suffix 1 is the control's first value, the tilt
// angle; suffix 2 the second, the pan angle. Each set is one request of its own.
class MultipleCaptureDeviceProperty {
public:
    explicit MultipleCaptureDeviceProperty(std::shared_ptr<UVCMultipleIntControl> control);

    const std::shared_ptr<UVCMultipleIntControl> control;
    const bool isCapable;
    const float minimum1;
    const float minimum2;
    const float maximum1;
    const float maximum2;
    const float resolution1;
    const float resolution2;

    float value1() const;
    float value2() const;
    // As NumberCaptureDeviceProperty::setValue, for one value of the pair.
    void setValue1(float value);
    void setValue2(float value);

    // Two requests, the first value (tilt) first; none when the camera never gave its default.
    void reset();
    void write();
};
