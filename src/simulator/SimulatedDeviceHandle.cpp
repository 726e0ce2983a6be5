#include "simulator/SimulatedDeviceHandle.h"

#include "simulator/SimulatedBus.h"
#include "simulator/SimulatedCamera.h"
#include "simulator/SimulatedDeviceAccess.h"
#include "simulator/SimulatedVideoInput.h"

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
    auto camera = m_camera.lock();
    if (!camera)
        return nullptr;
    return std::make_unique<SimulatedVideoInput>(m_camera, camera->streamSize());
}
