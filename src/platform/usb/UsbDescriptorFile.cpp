#include "platform/usb/UsbDescriptorFile.h"

#include "platform/usb/DescriptorReader.h"

namespace {
constexpr uint8_t kDeviceDescriptorType = 0x01;
constexpr uint8_t kConfigurationDescriptorType = 0x02;
constexpr std::size_t kConfigurationDescriptorLength = 9;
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
    return DescriptorReader::interfaces(block);
}
