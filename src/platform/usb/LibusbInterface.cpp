#include "platform/usb/LibusbInterface.h"

#include "platform/usb/LibusbDeviceHandle.h"
#include "platform/usb/LibusbError.h"

#include <libusb.h>

LibusbInterface::LibusbInterface(std::shared_ptr<LibusbDeviceHandle> device, uint8_t interfaceNumber)
    : m_device(std::move(device)), m_interfaceNumber(interfaceNumber)
{
}

LibusbInterface::~LibusbInterface()
{
    if (m_claimed)
        libusb_release_interface(m_device->get(), m_interfaceNumber);
}

UsbError LibusbInterface::open()
{
    if (m_claimed)
        return UsbError::Busy;
    const int result = libusb_claim_interface(m_device->get(), m_interfaceNumber);
    m_claimed = result == LIBUSB_SUCCESS;
    return usbErrorFromLibusb(result);
}

UsbError LibusbInterface::close()
{
    if (!m_claimed)
        return UsbError::NotOpen;
    m_claimed = false;
    return usbErrorFromLibusb(libusb_release_interface(m_device->get(), m_interfaceNumber));
}

UsbError LibusbInterface::controlRequest(UsbDevRequest& request)
{
    request.wLenDone = 0;
    if (request.wLength > 0 && !request.pData)
        return UsbError::InvalidParam;
    const int result = libusb_control_transfer(m_device->get(), request.bmRequestType, request.bRequest, request.wValue,
                                               request.wIndex, static_cast<unsigned char*>(request.pData), request.wLength,
                                               static_cast<unsigned>(kTransferTimeout.count()));
    if (result < 0)
        return usbErrorFromLibusb(result);
    request.wLenDone = static_cast<uint32_t>(result);
    return UsbError::Ok;
}
