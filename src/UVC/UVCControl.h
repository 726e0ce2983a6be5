#pragma once

#include "UVC/Selector.h"
#include "UVC/UVCConstants.h"
#include "platform/usb/UsbError.h"
#include "platform/usb/UsbInterface.h"

#include <atomic>
#include <cstdint>
#include <memory>

// One UVC control of one camera: its address (selector, unit, video-control interface), the
// length of its value on the wire and whether the camera supports it, with the two requests
// every control uses: a reading request (GET_CUR/MIN/MAX/RES/INFO/DEF) and SET_CUR, sent as
// class requests on the default pipe to the video-control interface.
class UVCControl {
public:
    UVCControl(std::shared_ptr<UsbInterface> interface, int64_t size, Selector selector, int64_t unit,
               int64_t interfaceNumber);
    virtual ~UVCControl() = default;
    UVCControl(const UVCControl&) = delete;
    UVCControl& operator=(const UVCControl&) = delete;

    // The value the camera sent for this reading request, or 0 when the request failed.
    virtual int64_t getValue(UVCRequestCodes request, int64_t length);
    // Sends SET_CUR with the low-order `length` bytes of value; true when the camera accepted it.
    virtual bool setValue(int64_t value, int64_t length);
    // isCapable from a one-byte GET_INFO: any non-zero answer means supported.
    virtual void checkCapability();
    // The bmRequestType byte: direction (bit 7), type (bits 6..5), recipient (bits 4..0).
    virtual uint8_t requestType(int64_t direction, int64_t type, int64_t recipient) const;

    // The same two requests, reporting why they failed (UsbError::Ok on success).
    UsbError readRequest(UVCRequestCodes request, int64_t length, int64_t& value);
    UsbError writeRequest(int64_t value, int64_t length);

    // Shared by all controls of one camera; the UVCDevice keeps it alive.
    const std::shared_ptr<UsbInterface> interface;
    const int64_t uvcSize;
    const int64_t uvcSelector;
    const int64_t uvcUnit;
    const int64_t uvcInterface;
    bool isCapable = false;
    // The GET_INFO answer of the probe (0 when refused): which requests the control takes.
    uint8_t infoBits = 0;
    // Whether the cached current value is the camera's: read successfully or accepted from a
    // write. A value never known is never sent back by anything that merely repeats the cache.
    // The caches a camera's I/O thread updates are atomic: the window reads them meanwhile.
    std::atomic<bool> hasKnownValue{false};
    // Whether the camera let the last read of this control's current value time out. Cheap
    // cameras that do so tend to do it every time, and each costs the driver's whole timeout
    // (five seconds): such a value is not asked for again on its own.
    std::atomic<bool> currentReadTimedOut{false};
    // Whether the camera gave its default (GET_DEF answered). A default never given stays at the
    // cache's zero (or the first mode), which is not the camera's: a reset leaves such a control
    // as it is rather than send it.
    std::atomic<bool> hasKnownDefault{false};

private:
    // Encodes and carries one request; the only place a request reaches the interface object.
    UsbError sendRequest(uint8_t bmRequestType, uint8_t bRequest, int64_t length, void* data);
};
