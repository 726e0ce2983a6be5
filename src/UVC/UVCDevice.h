#pragma once

#include "UVC/Extensions/USBDevice.h"
#include "UVC/Extensions/UVCError.h"
#include "UVC/UVCDeviceProperties.h"
#include "controls/ControlSet.h"
#include "foundation/Expected.h"
#include "platform/capture/PlatformCaptureDevice.h"

#include <memory>

// The application's UVC access to one camera: its video-control interface object, its 23
// controls and, once probed, its further controls. The interface object is released when the
// device and every control sharing it are gone.
class UVCDevice {
public:
    // Locates the camera's USB device and builds its controls; fails with the lookup's error.
    static Expected<std::unique_ptr<UVCDevice>, UVCError> create(const PlatformCaptureDevice& device);

    UVCDevice(std::shared_ptr<UsbInterface> interface, int64_t processingUnitID, int64_t cameraTerminalID,
              int64_t interfaceID);

    // Fills moreControls, once, on the camera's I/O thread: the driver's own list where the
    // transport has one; otherwise every standard control beyond the fifteen settings, each asked
    // by class requests (GET_INFO first) except those the fixed set has already probed, which are
    // taken from it without a further transfer.
    void probeMoreControls();

    const std::shared_ptr<UsbInterface> interface;
    const int64_t processingUnitID;
    const int64_t cameraTerminalID;
    const int64_t interfaceID;
    UVCDeviceProperties properties;
    // Every further control the camera offers (the window's "More" tab); never null, empty until
    // probed and for a camera without any. Built on the camera's I/O thread, read-only after.
    std::shared_ptr<ControlSet> moreControls = std::make_shared<ControlSet>();

    // The probe's extension-unit step: appends the controls the extension-unit data files describe
    // for this camera (found in its configuration block by GUID, each asked of the camera) after
    // whatever moreControls holds. Runs on the camera's I/O thread, after the standard controls.
    void appendExtensionUnitControls(const USBDevice& usb);
};
