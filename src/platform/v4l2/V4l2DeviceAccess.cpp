#include "platform/v4l2/V4l2DeviceAccess.h"

#include "platform/v4l2/V4l2Interface.h"
#include "platform/v4l2/VideoControlEntities.h"

#include <algorithm>

std::unique_ptr<V4l2DeviceAccess> V4l2DeviceAccess::create(QString nodePath, UsbDescriptorFile descriptors,
                                                           uint8_t videoControlInterface, int activeConfiguration,
                                                           V4l2IoctlOpener opener)
{
    std::optional<std::vector<uint8_t>> active;
    for (uint8_t index = 0; index < descriptors.numberOfConfigurations(); ++index) {
        auto block = descriptors.configuration(index);
        if (!block)
            break;
        if (activeConfiguration == 0 || (*block)[5] == activeConfiguration) {
            active = std::move(block);
            break;
        }
    }
    if (!active)
        return nullptr;
    return std::unique_ptr<V4l2DeviceAccess>(new V4l2DeviceAccess(std::move(nodePath), std::move(descriptors),
                                                                  std::move(*active), videoControlInterface,
                                                                  std::move(opener)));
}

V4l2DeviceAccess::V4l2DeviceAccess(QString nodePath, UsbDescriptorFile descriptors, std::vector<uint8_t> active,
                                   uint8_t videoControlInterface, V4l2IoctlOpener opener)
    : m_nodePath(std::move(nodePath)), m_descriptors(std::move(descriptors)), m_activeConfiguration(std::move(active)),
      m_videoControlInterface(videoControlInterface), m_opener(std::move(opener))
{
}

std::vector<uint8_t> V4l2DeviceAccess::matchingInterfaces(const UsbFindInterfaceRequest& request)
{
    auto matches = [](uint16_t wanted, uint8_t actual) {
        return wanted == UsbFindInterfaceRequest::kDontCare || wanted == actual;
    };
    // A node belongs to one video function: only its own video-control interface can be reached
    // through it, so only that one is listed (a device with two functions would otherwise offer
    // the other function's interface last, which the node refuses).
    std::vector<uint8_t> numbers;
    for (const auto& info : UsbDescriptorFile::interfaces(m_activeConfiguration)) {
        if (info.interfaceClass == 14 && info.interfaceSubClass == 1 && info.number != m_videoControlInterface)
            continue;
        if (matches(request.bInterfaceClass, info.interfaceClass) && matches(request.bInterfaceSubClass, info.interfaceSubClass)
            && matches(request.bInterfaceProtocol, info.interfaceProtocol)
            && matches(request.bAlternateSetting, info.alternateSetting)
            && std::find(numbers.begin(), numbers.end(), info.number) == numbers.end())
            numbers.push_back(info.number);
    }
    return numbers;
}

Expected<std::shared_ptr<UsbInterface>, UsbError> V4l2DeviceAccess::interface(uint8_t interfaceNumber)
{
    // Only the interface the driver holds through this node can be reached.
    if (interfaceNumber != m_videoControlInterface)
        return Expected<std::shared_ptr<UsbInterface>, UsbError>::failure(UsbError::NotSupported);
    if (!m_ioctl) {
        int error = 0;
        std::shared_ptr<V4l2Ioctl> opened = m_opener(m_nodePath, error);
        if (!opened)
            return Expected<std::shared_ptr<UsbInterface>, UsbError>::failure(
                error ? V4l2Interface::errorFromErrno(error) : UsbError::NoDevice);
        m_ioctl = std::move(opened);
    }
    auto entities = VideoControlEntities::fromConfiguration(m_activeConfiguration, interfaceNumber);
    return std::shared_ptr<UsbInterface>(std::make_shared<V4l2Interface>(m_ioctl, std::move(entities), interfaceNumber));
}

UsbError V4l2DeviceAccess::numberOfConfigurations(uint8_t& count)
{
    count = m_descriptors.numberOfConfigurations();
    return count > 0 ? UsbError::Ok : UsbError::Io;
}

UsbError V4l2DeviceAccess::configurationDescriptor(uint8_t index, std::vector<uint8_t>& block)
{
    auto found = m_descriptors.configuration(index);
    if (!found)
        return index < m_descriptors.numberOfConfigurations() ? UsbError::Io : UsbError::InvalidParam;
    block = std::move(*found);
    return UsbError::Ok;
}
