#pragma once

#include "UVC/UVCControl.h"

// A control with one integer value and a range. Caches what the camera reported: the wire bytes
// as a little-endian number, sign-extended at the control's length for a control whose values
// are signed (brightness, hue and roll in UVC 1.5), unsigned for every other.
class UVCIntControl : public UVCControl {
public:
    UVCIntControl(std::shared_ptr<UsbInterface> interface, int64_t size, Selector selector, int64_t unit,
                  int64_t interfaceNumber, bool isSigned = false);

    const bool uvcSigned;

    int64_t minimum = 0;
    int64_t maximum = 0;
    int64_t defaultValue = 0;
    int64_t resolution = 0;
    std::atomic<int64_t> _current = 0;

    int64_t current() const { return _current; }
    // Sends SET_CUR (also for the value already held); caches it only when accepted.
    void setCurrent(int64_t value);

    virtual void update();
    virtual void readCurrent();
    virtual void readMinimum();
    virtual void readMaximum();
    virtual void readDefault();
    virtual void readResolution();

    // A value as this control means it: sign-extended at its length when it is signed.
    int64_t decoded(int64_t raw) const;
};
