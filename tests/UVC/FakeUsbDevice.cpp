#include "FakeUsbDevice.h"

#include "platform/capture/VideoInput.h"

FakeUsbDevice::FakeUsbDevice(std::shared_ptr<FakeUsbDeviceSetup> setup) : m_setup(std::move(setup))
{
    ++m_setup->devicesOpened;
}

FakeUsbDevice::~FakeUsbDevice()
{
    ++m_setup->devicesClosed;
}

std::vector<uint8_t> FakeUsbDevice::matchingInterfaces(const UsbFindInterfaceRequest& request)
{
    m_setup->matchRequests.push_back(request);
    return m_setup->videoControlInterfaces;
}

Expected<std::shared_ptr<UsbInterface>, UsbError> FakeUsbDevice::interface(uint8_t interfaceNumber)
{
    if (auto error = m_setup->interfaceErrors.find(interfaceNumber); error != m_setup->interfaceErrors.end())
        return Expected<std::shared_ptr<UsbInterface>, UsbError>::failure(error->second);
    auto interface = std::make_shared<FakeUsbInterface>(&m_setup->interfacesReleased);
    m_setup->interfacesHandedOut.push_back(interface);
    return std::shared_ptr<UsbInterface>(interface);
}

UsbError FakeUsbDevice::numberOfConfigurations(uint8_t& count)
{
    count = 1;
    return m_setup->numberOfConfigurationsResult;
}

UsbError FakeUsbDevice::configurationDescriptor(uint8_t index, std::vector<uint8_t>& block)
{
    m_setup->configurationIndexes.push_back(index);
    if (m_setup->configurationDescriptorResult != UsbError::Ok)
        return m_setup->configurationDescriptorResult;
    block = m_setup->configurationBlock;
    return UsbError::Ok;
}

FakeCaptureDeviceHandle::FakeCaptureDeviceHandle(uint16_t vendorId, uint16_t productId,
                                                 std::shared_ptr<FakeUsbDeviceSetup> setup)
    : m_vendorId(vendorId), m_productId(productId), m_setup(std::move(setup))
{
}

std::unique_ptr<UsbDeviceAccess> FakeCaptureDeviceHandle::openUsbDevice(uint16_t vendorId, uint16_t productId) const
{
    ++openRequests;
    if (vendorId != m_vendorId || productId != m_productId)
        return nullptr;
    return std::make_unique<FakeUsbDevice>(m_setup);
}

std::unique_ptr<VideoInput> FakeCaptureDeviceHandle::createVideoInput() const
{
    return nullptr;
}
