#include "simulator/SimulatedDeviceHandle.h"

#include "simulator/SimulatedBus.h"
#include "simulator/SimulatedCamera.h"
#include "simulator/SimulatedDeviceAccess.h"
#include "platform/capture/VideoInput.h"

#include <atomic>

namespace {
// Set during static initialisation, before main() makes any camera.
constinit std::atomic<SimulatedDeviceHandle::VideoInputMaker> videoInputMaker{nullptr};
} // namespace

void SimulatedDeviceHandle::setVideoInputMaker(VideoInputMaker maker)
{
    videoInputMaker.store(maker);
}

SimulatedDeviceHandle::SimulatedDeviceHandle(std::weak_ptr<SimulatedCamera> camera) : m_camera(std::move(camera)) {}

QString SimulatedDeviceHandle::backend() const
{
    return QStringLiteral("simulated");
}

std::unique_ptr<UsbDeviceAccess> SimulatedDeviceHandle::openUsbDevice(uint16_t vendorId, uint16_t productId) const
{
    auto camera = m_camera.lock();
    if (!camera || camera->stallsAllRequests() || camera->vendorId() != vendorId || camera->productId() != productId)
        camera = SimulatedBus::instance().firstCamera(vendorId, productId);
    if (!camera)
        return nullptr;
    return std::make_unique<SimulatedDeviceAccess>(std::move(camera));
}

std::unique_ptr<VideoInput> SimulatedDeviceHandle::createVideoInput() const
{
    const VideoInputMaker maker = videoInputMaker.load();
    if (!maker || m_camera.expired())
        return nullptr;
    return maker(m_camera);
}
