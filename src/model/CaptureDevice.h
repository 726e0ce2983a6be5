#pragma once

#include "UVC/UVCDevice.h"
#include "model/CameraIoThread.h"
#include "model/ControlChangeFollower.h"
#include "model/DeviceController.h"
#include "platform/capture/PlatformCaptureDevice.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// One attached camera as the camera listing reports it, with the UVC device and the controller
// the application builds for it. Held by std::shared_ptr: the device list, the selection, the
// monitor and the views share it, and it goes (releasing the camera's USB interface) when the
// last of them lets go.
class CaptureDevice {
public:
    // Where the camera's requests run: on an I/O thread of its own, so that a slow camera never
    // holds up a window; or at once, on the caller's thread, for a program that does one thing
    // and waits for the camera anyway (a command-line tool, which runs no event loop to take the
    // I/O thread's answers).
    enum class Requests { onIoThread, atOnce };
    // Whether the probe takes the further controls too (everything beyond the fifteen settings:
    // the standard controls' catalogue, the driver's list, extension units), or leaves them until
    // probeFurtherControls() asks, for a command that may never look at them. Only requests that
    // run at once wait: on the I/O thread the probe always takes them, holding nobody up.
    enum class FurtherControls { withProbe, whenAsked };

    // Starts opening the camera's UVC device (the lookup and the probe of every control): on the
    // camera's I/O thread, the device probing until that is done; or at once, the device probed
    // on return. A camera without UVC access (the lookup failed for any reason) is then kept
    // without a UVC device and without a controller.
    explicit CaptureDevice(const PlatformCaptureDevice& avDevice, Requests requests = Requests::onIoThread,
                           FurtherControls further = FurtherControls::withProbe);
    static std::shared_ptr<CaptureDevice> create(const PlatformCaptureDevice& avDevice,
                                                 Requests requests = Requests::onIoThread,
                                                 FurtherControls further = FurtherControls::withProbe);

    ~CaptureDevice();
    CaptureDevice(const CaptureDevice&) = delete;
    CaptureDevice& operator=(const CaptureDevice&) = delete;

    const QString name;
    const std::optional<PlatformCaptureDevice> avDevice;
    // Why the camera has no UVC device, so the window can say so; absent when it has one and
    // while the camera is still being probed.
    std::optional<UVCError::Reason> uvcFailure;
    // Declared before the controller, so the controller (and the controls it holds) goes first.
    std::unique_ptr<UVCDevice> uvcDevice;
    // Present exactly when uvcDevice is present.
    std::unique_ptr<DeviceController> controller;
    // Shows changes made elsewhere as they happen, where the camera's driver reports them (V4L2);
    // null otherwise, and for requests that run at once. Goes before the controller it announces.
    std::unique_ptr<ControlChangeFollower> changeFollower;
    // Where this camera's requests run; null when they run at once. Announces the end of the
    // probe and every change of whether the camera answers. Declared last: it goes first, with
    // every waiting request.
    const std::unique_ptr<CameraIoThread> io;

    bool isProbing() const { return m_probing; }
    // Probes the further controls that FurtherControls::whenAsked left out, at once, into the
    // controller's set; nothing when they are probed already or the camera has no UVC device.
    void probeFurtherControls();
    // Runs `then` once the probe is done (at once if it is): the controller, if any, is in place.
    // Not run if the camera goes first.
    void whenProbed(std::function<void()> then);
    // The camera's requests time out (never for requests that run at once: their caller sees it).
    bool notResponding() const;
    bool hasUVCDevice() const;
    // Re-reads exposure time, white balance and focus (and any value the camera never gave), then
    // emits the controller's objectWillChange once so that the views show what was read. Nothing without a controller,
    // and nothing while the previous re-read is still under way (a tick is skipped, not queued).
    void readValues();
    // Sends every known setting again; skipped likewise while the previous push is under way.
    void writeValues();

    // The same camera: equal platform devices (same backend and unique id).
    friend bool operator==(const CaptureDevice& a, const CaptureDevice& b) { return a.avDevice == b.avDevice; }

private:
    void probed(std::unique_ptr<UVCDevice> device, std::optional<UVCError::Reason> failure);

    bool m_probing = true;
    // The lookup's result while the further controls wait (their extension units are found in its
    // configuration block); gone once they are probed.
    std::unique_ptr<USBDevice> m_furtherControlsPending;
    bool m_reading = false;
    bool m_writing = false;
};

// Equality of two optional selections: both absent, or both present and the same camera.
bool sameDevice(const std::shared_ptr<CaptureDevice>& a, const std::shared_ptr<CaptureDevice>& b);

size_t qHash(const CaptureDevice& device, size_t seed = 0);
