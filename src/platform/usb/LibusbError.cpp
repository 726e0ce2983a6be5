#include "platform/usb/LibusbError.h"

#include <libusb.h>

UsbError usbErrorFromLibusb(int code)
{
    if (code >= 0)
        return UsbError::Ok;
    switch (code) {
    case LIBUSB_ERROR_PIPE: return UsbError::Stall; // the device stalled the control pipe
    case LIBUSB_ERROR_NO_DEVICE: return UsbError::NoDevice;
    case LIBUSB_ERROR_TIMEOUT: return UsbError::Timeout;
    case LIBUSB_ERROR_ACCESS: return UsbError::Access;
    case LIBUSB_ERROR_BUSY: return UsbError::Busy;
    case LIBUSB_ERROR_INVALID_PARAM: return UsbError::InvalidParam;
    case LIBUSB_ERROR_NOT_FOUND: return UsbError::InvalidParam; // no such interface on the device
    case LIBUSB_ERROR_OVERFLOW: return UsbError::Overflow;
    case LIBUSB_ERROR_NOT_SUPPORTED: return UsbError::NotSupported;
    case LIBUSB_ERROR_IO:
    case LIBUSB_ERROR_INTERRUPTED:
    case LIBUSB_ERROR_NO_MEM:
    case LIBUSB_ERROR_OTHER:
    default: return UsbError::Io;
    }
}
