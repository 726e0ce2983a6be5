#include "platform/usb/UsbDeviceLocator.h"

#include "platform/usb/LibusbContext.h"
#include "platform/usb/LibusbDeviceAccess.h"
#include "platform/usb/LibusbDeviceHandle.h"

#include <libusb.h>

std::unique_ptr<UsbDeviceAccess> openFirstUsbDevice(uint16_t vendorId, uint16_t productId)
{
    auto context = LibusbContext::shared();
    if (!context)
        return nullptr;
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context->get(), &list);
    if (count < 0 || !list)
        return nullptr;

    std::unique_ptr<UsbDeviceAccess> access;
    for (ssize_t i = 0; i < count && !access; ++i) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(list[i], &descriptor) != LIBUSB_SUCCESS || descriptor.idVendor != vendorId
            || descriptor.idProduct != productId)
            continue;
        // A match the user may not open (no udev rule) leaves the next one a chance.
        libusb_device_handle* handle = nullptr;
        if (libusb_open(list[i], &handle) == LIBUSB_SUCCESS && handle)
            access = std::make_unique<LibusbDeviceAccess>(std::make_shared<LibusbDeviceHandle>(context, handle));
    }
    libusb_free_device_list(list, 1);
    return access;
}
