#pragma once

#include "platform/usb/ControlChangeEvents.h"
#include "platform/usb/UsbDevRequest.h"
#include "platform/usb/UsbError.h"

#include <memory>
#include <vector>

class CameraControl;

// The interface object of a camera's video-control interface: what class requests are sent
// through. Held by std::shared_ptr: every control of a camera shares the one object, and the
// interface is released (destroyed) exactly once, when its last owner lets go.
class UsbInterface {
public:
    UsbInterface() = default;
    virtual ~UsbInterface() = default;
    UsbInterface(const UsbInterface&) = delete;
    UsbInterface& operator=(const UsbInterface&) = delete;

    // Claims the interface for this process (stands for "open/seize").
    virtual UsbError open() = 0;
    virtual UsbError close() = 0;

    // Carries out one control request on the default pipe. On success fills the data phase
    // of a device-to-host request into pData and sets wLenDone; returns UsbError::Ok.
    virtual UsbError controlRequest(UsbDevRequest& request) = 0;

    // Whether this transport must be opened around each request and closed after it.
    // Some transports (and the simulated camera, on demand) cannot keep the interface claimed.
    virtual bool requiresOpenAroundRequest() const { return false; }

    // The controls a driver between Corvane and the camera offers by its own ids (the V4L2 node's
    // list), for a transport that has such a driver; empty otherwise, and then the standard
    // controls are probed by class requests. Runs on the camera's I/O thread.
    virtual std::vector<std::shared_ptr<CameraControl>> driverControls() { return {}; }
    // What the driver reports of changes made elsewhere, for a transport whose driver does (a new
    // object for each call); null otherwise.
    virtual std::shared_ptr<ControlChangeEvents> changeEvents() { return nullptr; }
};
