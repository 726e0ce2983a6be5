#pragma once

#include "UVC/UVCIntControl.h"

#include <memory>

// One integer control presented as a Float, with Float bounds and step. Holds no value of its
// own: the value is the control's cache, and setting it asks the control to set the camera.
// The bounds are a snapshot taken at creation. Notifies nobody; the controller does that.
class NumberCaptureDeviceProperty {
public:
    explicit NumberCaptureDeviceProperty(std::shared_ptr<UVCIntControl> control);

    const std::shared_ptr<UVCIntControl> control;
    const bool isCapable;
    const float minimum;
    const float maximum;
    const float resolution;

    // The control's cached value as the nearest Float; no request.
    float value() const;
    // Sends the integer part of value unless it equals the present value as a Float (a value the
    // camera gave or took; a cache never filled is no reason to skip). A value with no integer
    // form (NaN, infinite, beyond 64 bits) sends nothing and changes nothing.
    void setValue(float value);

    // Sets the camera's default, also when the camera already holds it; nothing when the camera
    // never gave its default.
    void reset();
    // Re-reads the camera's present value into the control's cache.
    void read();
    // Sends the cached value again, also when nothing changed here.
    void write();
};
