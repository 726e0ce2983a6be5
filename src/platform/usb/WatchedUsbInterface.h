#pragma once

#include "platform/usb/UsbInterface.h"

#include <atomic>
#include <memory>

// A camera's interface object as its I/O thread uses it: forwards every request to the
// transport, counts the requests the camera let time out and those it answered, and, once its
// gate is shut (the camera is being let go), refuses every further request at once so that a
// pass under way ends after the request already on the wire.
class WatchedUsbInterface : public UsbInterface {
public:
    // Shared by the I/O thread and the interface objects it watches.
    struct Gate {
        std::atomic<bool> shut{false};
        std::atomic<int> timeouts{0};
        std::atomic<int> answers{0};
    };

    WatchedUsbInterface(std::shared_ptr<UsbInterface> transport, std::shared_ptr<Gate> gate);

    UsbError open() override;
    UsbError close() override;
    UsbError controlRequest(UsbDevRequest& request) override;
    bool requiresOpenAroundRequest() const override;
    // The transport's driver list: a driver control goes through the driver's own calls.
    std::vector<std::shared_ptr<CameraControl>> driverControls() override;
    std::shared_ptr<ControlChangeEvents> changeEvents() override;

    const std::shared_ptr<UsbInterface>& transport() const { return m_transport; }

private:
    std::shared_ptr<UsbInterface> m_transport;
    std::shared_ptr<Gate> m_gate;
};
