#pragma once

#include "UVC/UVCControl.h"

// A control with one integer value and a range. Caches what the camera reported; the cache
// holds the wire bytes as an unsigned little-endian number, never sign-extended.
class UVCIntControl : public UVCControl {
public:
    UVCIntControl(std::shared_ptr<UsbInterface> interface, int64_t size, Selector selector, int64_t unit,
                  int64_t interfaceNumber);

    int64_t minimum = 0;
    int64_t maximum = 0;
    int64_t defaultValue = 0;
    int64_t resolution = 0;
    int64_t _current = 0;

    int64_t current() const { return _current; }
    // Sends SET_CUR (also for the value already held); caches it only when accepted.
    void setCurrent(int64_t value);

    virtual void update();
    virtual void readCurrent();
    virtual void readMinimum();
    virtual void readMaximum();
    virtual void readDefault();
    virtual void readResolution();
};
