#pragma once

#include "platform/usb/UsbDeviceAccess.h"

#include <memory>

class LibusbDeviceHandle;

// A USB device opened through libusb. Interfaces come from its active configuration; the
// configuration block is read from the device whole (wTotalLength bytes), as the descriptor walk
// needs the class-specific descriptors between the standard ones.
class LibusbDeviceAccess : public UsbDeviceAccess {
public:
    explicit LibusbDeviceAccess(std::shared_ptr<LibusbDeviceHandle> device);

    std::vector<uint8_t> matchingInterfaces(const UsbFindInterfaceRequest& request) override;
    Expected<std::shared_ptr<UsbInterface>, UsbError> interface(uint8_t interfaceNumber) override;
    UsbError numberOfConfigurations(uint8_t& count) override;
    UsbError configurationDescriptor(uint8_t index, std::vector<uint8_t>& block) override;

private:
    std::shared_ptr<LibusbDeviceHandle> m_device;
};
