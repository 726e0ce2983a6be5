#pragma once

#include "UVC/Extensions/UVCDescriptor.h"
#include "UVC/Extensions/UVCError.h"
#include "foundation/Expected.h"
#include "platform/capture/PlatformCaptureDevice.h"
#include "platform/usb/UsbInterface.h"

#include <memory>

// A camera's video-control interface object and the IDs found in its descriptors.
struct USBDevice {
    std::shared_ptr<UsbInterface> interface;
    UVCDescriptor descriptor;
};

// Finds the USB device behind a capture device (model identifier -> vendor/product -> the
// backend's device), the interface object of its (last) video-control interface, and walks its
// configuration descriptor.
Expected<USBDevice, UVCError> usbDevice(const PlatformCaptureDevice& device);
