#include "simulator/SimulatedUsbInterface.h"

#include "simulator/SimulatedCamera.h"

SimulatedUsbInterface::SimulatedUsbInterface(std::weak_ptr<SimulatedCamera> camera, uint8_t interfaceNumber)
    : m_camera(std::move(camera)), m_interfaceNumber(interfaceNumber)
{
}

SimulatedUsbInterface::~SimulatedUsbInterface()
{
    if (auto camera = m_camera.lock())
        camera->noteInterfaceReleased(m_claimed);
}

UsbError SimulatedUsbInterface::open()
{
    auto camera = m_camera.lock();
    if (!camera)
        return UsbError::NoDevice;
    if (m_claimed)
        return UsbError::Busy;
    const UsbError result = camera->claimInterface();
    m_claimed = result == UsbError::Ok;
    return result;
}

UsbError SimulatedUsbInterface::close()
{
    auto camera = m_camera.lock();
    if (!camera)
        return UsbError::NoDevice;
    if (!m_claimed)
        return UsbError::NotOpen;
    m_claimed = false;
    return camera->releaseClaim();
}

UsbError SimulatedUsbInterface::controlRequest(UsbDevRequest& request)
{
    request.wLenDone = 0;
    auto camera = m_camera.lock();
    if (!camera)
        return UsbError::NoDevice;
    return camera->handleRequest(request);
}

bool SimulatedUsbInterface::requiresOpenAroundRequest() const
{
    auto camera = m_camera.lock();
    return camera && camera->requiresOpenAroundRequest();
}
