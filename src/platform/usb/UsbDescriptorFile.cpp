#include "platform/usb/UsbDescriptorFile.h"

namespace {
constexpr uint8_t kDeviceDescriptorType = 0x01;
constexpr uint8_t kConfigurationDescriptorType = 0x02;
constexpr uint8_t kInterfaceDescriptorType = 0x04;
constexpr std::size_t kConfigurationDescriptorLength = 9;
constexpr std::size_t kInterfaceDescriptorLength = 9;
} // namespace

UsbDescriptorFile::UsbDescriptorFile(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}

bool UsbDescriptorFile::hasDeviceDescriptor() const
{
    return m_bytes.size() >= kDeviceDescriptorLength && m_bytes[0] == kDeviceDescriptorLength
        && m_bytes[1] == kDeviceDescriptorType;
}

uint8_t UsbDescriptorFile::numberOfConfigurations() const
{
    return hasDeviceDescriptor() ? m_bytes[17] : 0;
}

std::optional<std::vector<uint8_t>> UsbDescriptorFile::configuration(uint8_t index) const
{
    if (!hasDeviceDescriptor())
        return std::nullopt;
    std::size_t offset = kDeviceDescriptorLength;
    for (unsigned current = 0;; ++current) {
        const std::size_t left = m_bytes.size() - offset;
        if (left < kConfigurationDescriptorLength)
            return std::nullopt;
        const uint8_t* d = m_bytes.data() + offset;
        if (d[0] < kConfigurationDescriptorLength || d[1] != kConfigurationDescriptorType)
            return std::nullopt;
        const std::size_t total = d[2] | (std::size_t(d[3]) << 8);
        if (total < d[0] || total > left)
            return std::nullopt;
        if (current == index)
            return std::vector<uint8_t>(d, d + total);
        offset += total;
    }
}

std::vector<UsbInterfaceDescriptorInfo> UsbDescriptorFile::interfaces(std::span<const uint8_t> block)
{
    std::vector<UsbInterfaceDescriptorInfo> found;
    std::size_t offset = 0;
    while (block.size() - offset >= 2) {
        const std::size_t length = block[offset];
        if (length < 2 || length > block.size() - offset)
            break;
        if (block[offset + 1] == kInterfaceDescriptorType && length >= kInterfaceDescriptorLength) {
            UsbInterfaceDescriptorInfo info;
            info.number = block[offset + 2];
            info.alternateSetting = block[offset + 3];
            info.interfaceClass = block[offset + 5];
            info.interfaceSubClass = block[offset + 6];
            info.interfaceProtocol = block[offset + 7];
            found.push_back(info);
        }
        offset += length;
    }
    return found;
}
