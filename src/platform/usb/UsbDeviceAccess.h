#pragma once

#include "foundation/Expected.h"
#include "platform/usb/UsbError.h"
#include "platform/usb/UsbInterface.h"

#include <cstdint>
#include <memory>
#include <vector>

// The interface-matching request of a USB device: class, subclass, protocol and alternate
// setting; kDontCare matches any value.
struct UsbFindInterfaceRequest {
    static constexpr uint16_t kDontCare = 0xFFFF;
    uint16_t bInterfaceClass = kDontCare;
    uint16_t bInterfaceSubClass = kDontCare;
    uint16_t bInterfaceProtocol = kDontCare;
    uint16_t bAlternateSetting = kDontCare;
};

// One opened USB device, as a transport backend sees it: its interfaces, an interface object
// for one of them, and its configuration descriptors. Destroying it releases the device;
// interface objects handed out stay valid on their own.
class UsbDeviceAccess {
public:
    virtual ~UsbDeviceAccess() = default;

    // The numbers of the interfaces that match, in the device's own order (empty when the
    // device cannot be iterated).
    virtual std::vector<uint8_t> matchingInterfaces(const UsbFindInterfaceRequest& request) = 0;

    // An interface object for one interface of the device.
    virtual Expected<std::shared_ptr<UsbInterface>, UsbError> interface(uint8_t interfaceNumber) = 0;

    virtual UsbError numberOfConfigurations(uint8_t& count) = 0;

    // The whole configuration block (wTotalLength bytes) of the configuration at this index.
    virtual UsbError configurationDescriptor(uint8_t index, std::vector<uint8_t>& block) = 0;
};
