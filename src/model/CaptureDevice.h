#pragma once

#include "UVC/UVCDevice.h"
#include "model/DeviceController.h"
#include "platform/capture/PlatformCaptureDevice.h"

#include <QString>

#include <memory>
#include <optional>

// One attached camera as the camera listing reports it, with the UVC device and the controller
// the application builds for it. Held by std::shared_ptr: the device list, the selection, the
// monitor and the views share it, and it goes (releasing the camera's USB interface) when the
// last of them lets go.
class CaptureDevice {
public:
    // Tries to open the camera's UVC device; a camera without UVC access (the lookup failed for
    // any reason) is kept without a UVC device and without a controller.
    explicit CaptureDevice(const PlatformCaptureDevice& avDevice);
    static std::shared_ptr<CaptureDevice> create(const PlatformCaptureDevice& avDevice);

    CaptureDevice(const CaptureDevice&) = delete;
    CaptureDevice& operator=(const CaptureDevice&) = delete;

    const QString name;
    const std::optional<PlatformCaptureDevice> avDevice;
    // Why the camera has no UVC device, so the window can say so; absent when it has one.
    // Declared before uvcDevice, which sets it.
    std::optional<UVCError::Reason> uvcFailure;
    // Declared before the controller, so the controller (and the controls it holds) goes first.
    const std::unique_ptr<UVCDevice> uvcDevice;
    // Present exactly when uvcDevice is present.
    std::unique_ptr<DeviceController> controller;

    bool hasUVCDevice() const;
    // Re-reads exposure time, white balance and focus, then emits the controller's
    // objectWillChange once so that the views show what was read. Nothing without a controller.
    void readValues();
    // Sends every cached setting again. Nothing without a controller.
    void writeValues();

    // The same camera: equal platform devices (same backend and unique id).
    friend bool operator==(const CaptureDevice& a, const CaptureDevice& b) { return a.avDevice == b.avDevice; }
};

// Equality of two optional selections: both absent, or both present and the same camera.
bool sameDevice(const std::shared_ptr<CaptureDevice>& a, const std::shared_ptr<CaptureDevice>& b);

size_t qHash(const CaptureDevice& device, size_t seed = 0);
