#include "platform/UsbDeviceLocator.h"

// Placeholder until the bus lookup lands: no device is found.
std::unique_ptr<UsbDeviceAccess> openFirstUsbDevice(uint16_t, uint16_t)
{
    return nullptr;
}
