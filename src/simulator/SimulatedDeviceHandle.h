#pragma once

#include "platform/capture/CaptureDeviceHandle.h"

#include <memory>

class SimulatedCamera;

// The simulated backend's handle for one camera. It names its exact camera, so two simulated
// cameras of one model each reach their own; once that camera is gone or unplugged it falls
// back to the first camera with the IDs on the simulated bus.
class SimulatedDeviceHandle : public CaptureDeviceHandle {
public:
    explicit SimulatedDeviceHandle(std::weak_ptr<SimulatedCamera> camera);

    QString backend() const override;
    std::unique_ptr<UsbDeviceAccess> openUsbDevice(uint16_t vendorId, uint16_t productId) const override;
    std::unique_ptr<VideoInput> createVideoInput() const override;

    std::shared_ptr<SimulatedCamera> camera() const { return m_camera.lock(); }

private:
    std::weak_ptr<SimulatedCamera> m_camera;
};
