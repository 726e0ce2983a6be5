#pragma once

#include "UVC/UVCControl.h"

// A control that is on or off: the automatic modes and the scanning mode.
class UVCBoolControl : public UVCControl {
public:
    UVCBoolControl(std::shared_ptr<UsbInterface> interface, int64_t size, Selector selector, int64_t unit,
                   int64_t interfaceNumber);

    bool defaultValue = false;
    std::atomic<bool> _isEnabled = false;

    bool isEnabled() const { return _isEnabled; }
    // Sends SET_CUR 1 or 0; caches it only when accepted.
    void setIsEnabled(bool enabled);

    virtual void update();
    virtual void readCurrent();
    virtual void readDefault();
};
