#pragma once

#include "platform/usb/UsbDeviceAccess.h"

#include <cstdint>
#include <memory>

// Opens through libusb exactly the USB device at this bus number and device address, if it
// still has these vendor and product IDs (an address is reused after an unplug). Null otherwise.
std::unique_ptr<UsbDeviceAccess> openUsbDeviceAt(int busNumber, int deviceAddress, uint16_t vendorId,
                                                 uint16_t productId);
