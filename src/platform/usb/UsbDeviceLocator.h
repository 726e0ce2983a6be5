#pragma once

#include "platform/usb/UsbDeviceAccess.h"

#include <cstdint>
#include <memory>

// Opens the first USB device on the bus with these vendor and product IDs, for a capture device
// whose backend does not name its USB device. Null when there is none.
std::unique_ptr<UsbDeviceAccess> openFirstUsbDevice(uint16_t vendorId, uint16_t productId);
