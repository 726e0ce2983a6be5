#pragma once

#include "platform/usb/UsbInterface.h"

#include <chrono>
#include <cstdint>
#include <memory>

class LibusbDeviceHandle;

// A video-control interface reached with real control transfers on the default pipe.
//
// open() claims the interface and close() releases it; the kernel driver is never detached,
// since a camera that uvcvideo drives is served through its video node instead. Linux claims an
// interface implicitly for a control request addressed to it, so requests need no open() here.
class LibusbInterface : public UsbInterface {
public:
    // Every transfer ends within this time. The application sends its requests synchronously on
    // the GUI thread, so a camera that never answers must not block it for good. USB 2.0
    // (9.2.6.4) gives a device 500 ms to return the first data packet of a request and 50 ms for
    // the status stage; a UVC control that needs longer (a motor, an iris) is asynchronous
    // (GET_INFO D4): the camera answers at once and reports completion on its interrupt
    // endpoint. One second is twice the longest answer a working camera may take, and keeps a
    // dead camera's 120 start-up requests from hanging the window for more than two minutes.
    static constexpr std::chrono::milliseconds kTransferTimeout{1000};

    LibusbInterface(std::shared_ptr<LibusbDeviceHandle> device, uint8_t interfaceNumber);
    ~LibusbInterface() override;

    UsbError open() override;
    UsbError close() override;
    UsbError controlRequest(UsbDevRequest& request) override;

private:
    std::shared_ptr<LibusbDeviceHandle> m_device;
    uint8_t m_interfaceNumber;
    bool m_claimed = false;
};
