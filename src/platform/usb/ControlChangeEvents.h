#pragma once

#include "platform/usb/UsbError.h"

#include <cstdint>
#include <vector>

// Changes of a camera's controls made elsewhere (another program, the camera's automatic modes),
// as the transport learns of them from its driver. A transport that cannot tell offers none, and
// its users re-read on a timer instead.
//
// follow() and takeChanges() run on the camera's I/O thread, with the control requests; only
// descriptor() is asked from elsewhere, to wait for changes without holding that thread.
class ControlChangeEvents {
public:
    // One control, addressed as its class requests address it.
    struct Change {
        uint8_t unit;
        uint8_t selector;
        friend bool operator==(const Change&, const Change&) = default;
    };

    virtual ~ControlChangeEvents() = default;

    // Reports changes of this control from now on; an error when the driver will not.
    virtual UsbError follow(uint8_t unit, uint8_t selector) = 0;
    // Becomes ready for an exceptional condition (POLLPRI) while changes wait to be taken.
    virtual int descriptor() const = 0;
    // Appends every change waiting, each control once. UsbError::NoDevice once the camera is gone:
    // nothing will come any more.
    virtual UsbError takeChanges(std::vector<Change>& changes) = 0;
};
