#pragma once

#include "platform/usb/UsbDeviceAccess.h"
#include "platform/v4l2/NodeOpenWatcher.h"

#include <QString>

#include <cstdint>
#include <memory>

class VideoInput;

// A discovery backend's own handle for one capture device: a video node with its USB device
// in sysfs, or a simulated camera. It knows how to reach the USB device behind the capture
// device and how to feed the preview.
class CaptureDeviceHandle {
public:
    virtual ~CaptureDeviceHandle() = default;

    // The backend's name ("v4l2", "simulated", ...): unique ids are compared within a backend.
    virtual QString backend() const = 0;

    // Opens the USB device behind this capture device. Where the handle names its exact USB
    // device it opens that one (two identical webcams must each reach their own); otherwise the
    // first device on the backend's bus with these vendor and product IDs. Null when none.
    virtual std::unique_ptr<UsbDeviceAccess> openUsbDevice(uint16_t vendorId, uint16_t productId) const = 0;

    // A video input for the preview, or null when the device cannot become an input.
    virtual std::unique_ptr<VideoInput> createVideoInput() const = 0;

    // Tells when another program starts streaming from the camera; null where that cannot be
    // seen (no video node of the camera's own).
    virtual std::unique_ptr<NodeOpenWatcher> watchOtherPrograms() const { return nullptr; }
};
