#include "platform/usb/UsbError.h"

const char* toString(UsbError error)
{
    switch (error) {
    case UsbError::Ok: return "ok";
    case UsbError::Stall: return "stall";
    case UsbError::NoDevice: return "no device";
    case UsbError::Timeout: return "timeout";
    case UsbError::Access: return "access denied";
    case UsbError::Busy: return "busy";
    case UsbError::NotOpen: return "not open";
    case UsbError::InvalidParam: return "invalid parameter";
    case UsbError::Overflow: return "overflow";
    case UsbError::Io: return "i/o error";
    case UsbError::NotSupported: return "not supported";
    }
    return "unknown";
}
