#pragma once

#include "platform/usb/UsbError.h"
#include "platform/usb/UsbInterface.h"

#include <cstdint>

// One UVC class-specific request to a unit or terminal of the video-control interface
// (UVC 1.5, 4.2.1): wValue carries the selector in its high byte, wIndex the unit ID over the
// interface number. A transport that cannot keep the interface claimed is opened around the
// request and closed after it whatever the outcome. A device that sends fewer bytes than asked
// has not given the value (the missing bytes are unknown, not zero): such a transfer fails (Io).
struct ClassRequest {
    bool deviceToHost = true;
    uint8_t bRequest = 0;
    uint8_t selector = 0;
    uint8_t unit = 0;
    uint8_t interfaceNumber = 0;
    uint16_t length = 0;
    void* data = nullptr;

    UsbError send(UsbInterface& interface) const;
};
