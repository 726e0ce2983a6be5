#include "platform/usb/LibusbDeviceAccess.h"

#include "platform/usb/LibusbDeviceHandle.h"
#include "platform/usb/LibusbError.h"
#include "platform/usb/LibusbInterface.h"

#include <libusb.h>

#include <algorithm>

namespace {

// The parsed active configuration, freed on scope exit.
struct ActiveConfiguration {
    libusb_config_descriptor* descriptor = nullptr;
    int result = LIBUSB_ERROR_OTHER;

    explicit ActiveConfiguration(libusb_device_handle* handle)
    {
        result = libusb_get_active_config_descriptor(libusb_get_device(handle), &descriptor);
    }
    ~ActiveConfiguration()
    {
        if (descriptor)
            libusb_free_config_descriptor(descriptor);
    }
    ActiveConfiguration(const ActiveConfiguration&) = delete;
    ActiveConfiguration& operator=(const ActiveConfiguration&) = delete;
};

} // namespace

LibusbDeviceAccess::LibusbDeviceAccess(std::shared_ptr<LibusbDeviceHandle> device) : m_device(std::move(device)) {}

std::vector<uint8_t> LibusbDeviceAccess::matchingInterfaces(const UsbFindInterfaceRequest& request)
{
    std::vector<uint8_t> numbers;
    ActiveConfiguration config(m_device->get());
    if (config.result != LIBUSB_SUCCESS)
        return numbers;
    const auto matches = [](uint16_t wanted, uint8_t actual) {
        return wanted == UsbFindInterfaceRequest::kDontCare || wanted == actual;
    };
    for (int i = 0; i < config.descriptor->bNumInterfaces; ++i) {
        const libusb_interface& interface = config.descriptor->interface[i];
        for (int a = 0; a < interface.num_altsetting; ++a) {
            const libusb_interface_descriptor& alt = interface.altsetting[a];
            if (matches(request.bInterfaceClass, alt.bInterfaceClass) && matches(request.bInterfaceSubClass, alt.bInterfaceSubClass)
                && matches(request.bInterfaceProtocol, alt.bInterfaceProtocol)
                && matches(request.bAlternateSetting, alt.bAlternateSetting)
                && std::find(numbers.begin(), numbers.end(), alt.bInterfaceNumber) == numbers.end())
                numbers.push_back(alt.bInterfaceNumber);
        }
    }
    return numbers;
}

Expected<std::shared_ptr<UsbInterface>, UsbError> LibusbDeviceAccess::interface(uint8_t interfaceNumber)
{
    using Result = Expected<std::shared_ptr<UsbInterface>, UsbError>;
    ActiveConfiguration config(m_device->get());
    if (config.result != LIBUSB_SUCCESS)
        return Result::failure(usbErrorFromLibusb(config.result));
    for (int i = 0; i < config.descriptor->bNumInterfaces; ++i) {
        const libusb_interface& interface = config.descriptor->interface[i];
        if (interface.num_altsetting > 0 && interface.altsetting[0].bInterfaceNumber == interfaceNumber)
            return Result(std::make_shared<LibusbInterface>(m_device, interfaceNumber));
    }
    return Result::failure(UsbError::InvalidParam);
}

UsbError LibusbDeviceAccess::numberOfConfigurations(uint8_t& count)
{
    libusb_device_descriptor descriptor{};
    const int result = libusb_get_device_descriptor(libusb_get_device(m_device->get()), &descriptor);
    if (result == LIBUSB_SUCCESS)
        count = descriptor.bNumConfigurations;
    return usbErrorFromLibusb(result);
}

UsbError LibusbDeviceAccess::configurationDescriptor(uint8_t index, std::vector<uint8_t>& block)
{
    // GET_DESCRIPTOR twice: the 9-byte configuration descriptor for wTotalLength, then the whole
    // block. libusb's parsed form scatters the class-specific descriptors into "extra" fields, so
    // the raw bytes come from the device itself. A request to the device (not an interface) is
    // allowed while a kernel driver holds the camera's interfaces.
    uint8_t head[LIBUSB_DT_CONFIG_SIZE] = {};
    int result = libusb_get_descriptor(m_device->get(), LIBUSB_DT_CONFIG, index, head, sizeof head);
    if (result < 0)
        return usbErrorFromLibusb(result);
    if (result < LIBUSB_DT_CONFIG_SIZE || head[1] != LIBUSB_DT_CONFIG)
        return UsbError::Io;
    const uint16_t total = static_cast<uint16_t>(head[2] | (head[3] << 8));
    if (total < LIBUSB_DT_CONFIG_SIZE)
        return UsbError::Io;
    std::vector<uint8_t> bytes(total);
    result = libusb_get_descriptor(m_device->get(), LIBUSB_DT_CONFIG, index, bytes.data(), total);
    if (result < 0)
        return usbErrorFromLibusb(result);
    // A device that sends less than it announced gives what it sent; the walk checks every length.
    bytes.resize(static_cast<size_t>(result));
    block = std::move(bytes);
    return UsbError::Ok;
}
