#include "simulator/SimulatedDeviceAccess.h"

#include "simulator/SimulatedCamera.h"
#include "simulator/SimulatedDescriptorBlock.h"

#include <algorithm>

SimulatedDeviceAccess::SimulatedDeviceAccess(std::shared_ptr<SimulatedCamera> camera) : m_camera(std::move(camera)) {}

bool SimulatedDeviceAccess::isOtherFunction(const SimulatedDescriptorBlock::Interface& i) const
{
    return i.isVideoControl() && i.number != m_camera->videoControlInterface();
}

std::vector<uint8_t> SimulatedDeviceAccess::matchingInterfaces(const UsbFindInterfaceRequest& request)
{
    std::vector<uint8_t> numbers;
    if (m_camera->stallsAllRequests())
        return numbers;
    const auto matches = [](uint16_t wanted, uint8_t actual) {
        return wanted == UsbFindInterfaceRequest::kDontCare || wanted == actual;
    };
    // A device lists each interface once, whatever alternate settings its block describes. Like a
    // V4L2 node, a simulated capture device reaches its own video function only: the
    // video-control interface of another function is not listed (the lookup would otherwise take
    // the last one listed, on which this camera does not answer).
    for (const auto& i : SimulatedDescriptorBlock(m_camera->configurationDescriptor()).interfaces()) {
        if (isOtherFunction(i))
            continue;
        if (matches(request.bInterfaceClass, i.interfaceClass) && matches(request.bInterfaceSubClass, i.interfaceSubClass)
            && matches(request.bInterfaceProtocol, i.interfaceProtocol)
            && matches(request.bAlternateSetting, i.alternateSetting)
            && std::find(numbers.begin(), numbers.end(), i.number) == numbers.end())
            numbers.push_back(i.number);
    }
    return numbers;
}

Expected<std::shared_ptr<UsbInterface>, UsbError> SimulatedDeviceAccess::interface(uint8_t interfaceNumber)
{
    using Result = Expected<std::shared_ptr<UsbInterface>, UsbError>;
    if (m_camera->stallsAllRequests())
        return Result::failure(UsbError::NoDevice);
    for (const auto& i : SimulatedDescriptorBlock(m_camera->configurationDescriptor()).interfaces())
        if (i.number == interfaceNumber && !isOtherFunction(i))
            return Result(m_camera->createInterface(interfaceNumber));
    return Result::failure(UsbError::InvalidParam);
}

UsbError SimulatedDeviceAccess::numberOfConfigurations(uint8_t& count)
{
    if (m_camera->stallsAllRequests())
        return UsbError::NoDevice;
    count = 1;
    return UsbError::Ok;
}

UsbError SimulatedDeviceAccess::configurationDescriptor(uint8_t index, std::vector<uint8_t>& block)
{
    if (m_camera->stallsAllRequests())
        return UsbError::NoDevice;
    if (index != 0)
        return UsbError::Stall; // a device stalls GET_DESCRIPTOR for a configuration it lacks
    block = m_camera->configurationDescriptor();
    return UsbError::Ok;
}
