#include "platform/usb/LibusbDeviceHandle.h"

#include "platform/usb/LibusbContext.h"

#include <libusb.h>

LibusbDeviceHandle::LibusbDeviceHandle(std::shared_ptr<LibusbContext> context, libusb_device_handle* handle)
    : m_context(std::move(context)), m_handle(handle)
{
}

LibusbDeviceHandle::~LibusbDeviceHandle()
{
    if (m_handle)
        libusb_close(m_handle);
}
