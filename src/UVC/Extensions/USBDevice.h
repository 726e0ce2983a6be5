#pragma once

#include "UVC/Extensions/UVCDescriptor.h"
#include "UVC/Extensions/UVCError.h"
#include "foundation/Expected.h"
#include "platform/capture/PlatformCaptureDevice.h"
#include "platform/usb/UsbInterface.h"

#include <cstdint>
#include <memory>
#include <vector>

// A camera's video-control interface object and the IDs found in its descriptors.
struct USBDevice {
    std::shared_ptr<UsbInterface> interface;
    UVCDescriptor descriptor;
    // What the extension-unit data files are matched against: the device's IDs and its
    // configuration block (where each unit is found by its GUID).
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    std::vector<uint8_t> configuration;
};

// Finds the USB device behind a capture device (model identifier -> vendor/product -> the
// backend's device), the interface object of its (last) video-control interface, and walks its
// configuration descriptor.
Expected<USBDevice, UVCError> usbDevice(const PlatformCaptureDevice& device);
