#pragma once

#include "UVC/UVCDevice.h"
#include "model/CameraIoThread.h"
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
    // Starts opening the camera's UVC device on the camera's I/O thread (the lookup and the probe
    // of every control). Until that is done the device is probing; a camera without UVC access
    // (the lookup failed for any reason) is then kept without a UVC device and without a
    // controller.
    explicit CaptureDevice(const PlatformCaptureDevice& avDevice);
    static std::shared_ptr<CaptureDevice> create(const PlatformCaptureDevice& avDevice);

    ~CaptureDevice();
    CaptureDevice(const CaptureDevice&) = delete;
    CaptureDevice& operator=(const CaptureDevice&) = delete;

    const QString name;
    const std::optional<PlatformCaptureDevice> avDevice;
    // Declared before the controller, so the controller (and the controls it holds) goes first.
    std::unique_ptr<UVCDevice> uvcDevice;
    // Present exactly when uvcDevice is present.
    std::unique_ptr<DeviceController> controller;
    // Where this camera's requests run. Announces the end of the probe and every change of
    // whether the camera answers. Declared last: it goes first, with every waiting request.
    const std::unique_ptr<CameraIoThread> io;

    bool isProbing() const { return m_probing; }
    bool hasUVCDevice() const;
    // Re-reads exposure time, white balance and focus, then emits the controller's
    // objectWillChange once so that the views show what was read. Nothing without a controller,
    // and nothing while the previous re-read is still under way (a tick is skipped, not queued).
    void readValues();
    // Sends every known setting again; skipped likewise while the previous push is under way.
    void writeValues();

    // The same camera: equal platform devices (same backend and unique id).
    friend bool operator==(const CaptureDevice& a, const CaptureDevice& b) { return a.avDevice == b.avDevice; }

private:
    void probed(std::unique_ptr<UVCDevice> device);

    bool m_probing = true;
    bool m_reading = false;
    bool m_writing = false;
};

// Equality of two optional selections: both absent, or both present and the same camera.
bool sameDevice(const std::shared_ptr<CaptureDevice>& a, const std::shared_ptr<CaptureDevice>& b);

size_t qHash(const CaptureDevice& device, size_t seed = 0);
