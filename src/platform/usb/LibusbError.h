#pragma once

#include "platform/usb/UsbError.h"

// The transport's reason for a libusb result code (a negative libusb_error; 0 and positive byte
// counts are success).
UsbError usbErrorFromLibusb(int code);
