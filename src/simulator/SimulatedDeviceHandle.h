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

    // The simulated picture takes Qt Gui and Qt Multimedia, which a program that shows no picture
    // (corvanectl) does not link. The simulator's picture library installs the maker of its video
    // inputs wherever it is linked in (SimulatedVideoInput.cpp); without one, no preview.
    using VideoInputMaker = std::unique_ptr<VideoInput> (*)(std::weak_ptr<SimulatedCamera> camera);
    static void setVideoInputMaker(VideoInputMaker maker);

private:
    std::weak_ptr<SimulatedCamera> m_camera;
};
