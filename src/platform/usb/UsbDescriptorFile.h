#pragma once

#include "platform/usb/DescriptorReader.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// One interface descriptor of a configuration block.
using UsbInterfaceDescriptorInfo = InterfaceDescriptorFields;

// The raw descriptors of a USB device as the kernel keeps them (the sysfs `descriptors`
// file): the 18-byte device descriptor followed by each configuration's whole block. The
// bytes come from a device, so every length is checked against what is left before use.
class UsbDescriptorFile {
public:
    static constexpr std::size_t kDeviceDescriptorLength = 18;

    explicit UsbDescriptorFile(std::vector<uint8_t> bytes);

    bool hasDeviceDescriptor() const;
    // bNumConfigurations of the device descriptor; 0 without a valid device descriptor.
    uint8_t numberOfConfigurations() const;
    // The configuration block at this index (wTotalLength bytes, starting with the
    // configuration descriptor), or none when the file does not hold a complete one.
    std::optional<std::vector<uint8_t>> configuration(uint8_t index) const;

    // The interface descriptors of a configuration block, in the block's order (the bounded
    // reader's walk: stops at the first descriptor whose length is impossible).
    static std::vector<UsbInterfaceDescriptorInfo> interfaces(std::span<const uint8_t> configurationBlock);

private:
    std::vector<uint8_t> m_bytes;
};
