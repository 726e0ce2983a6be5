#pragma once

#include <cstdint>

// One USB control request on the default pipe: the standard setup packet, the data buffer and
// the count of bytes the transfer moved. The fields and their order are those of the setup
// packet (USB 2.0, 9.3).
struct UsbDevRequest {
    uint8_t bmRequestType = 0;
    uint8_t bRequest = 0;
    uint16_t wValue = 0;
    uint16_t wIndex = 0;
    uint16_t wLength = 0;
    void* pData = nullptr;
    uint32_t wLenDone = 0; // filled in by the transport
};
