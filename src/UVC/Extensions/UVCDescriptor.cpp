#include "UVC/Extensions/UVCDescriptor.h"

#include "UVC/UVCConstants.h"

#include <optional>

namespace {

// Descriptor types and codes (USB 2.0, 9.4; UVC 1.5, A.2-A.5).
constexpr uint8_t kInterfaceDescriptor = 0x04;
constexpr uint8_t kClassSpecificInterface = 0x24;
constexpr uint8_t kVideoClass = 0x0E;
constexpr uint8_t kVideoControlSubclass = 0x01;
constexpr uint8_t kVideoControlHeader = 0x01;
constexpr size_t kConfigurationDescriptorLength = 9;

// One descriptor, bounded by its own bLength: a field beyond it gives no value.
class Descriptor {
public:
    explicit Descriptor(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    size_t length() const { return m_bytes.size(); }
    uint8_t type() const { return m_bytes[1]; } // every descriptor handed out holds at least 2 bytes

    std::optional<uint8_t> byte(size_t offset) const
    {
        if (offset >= m_bytes.size())
            return std::nullopt;
        return m_bytes[offset];
    }

    std::optional<uint16_t> littleEndianWord(size_t offset) const
    {
        const auto low = byte(offset);
        const auto high = byte(offset + 1);
        if (!low || !high)
            return std::nullopt;
        return static_cast<uint16_t>(*low | (*high << 8));
    }

private:
    std::span<const uint8_t> m_bytes;
};

// Hands out consecutive descriptors of a block. The lengths come from the device: a descriptor
// too short to hold its own length and type (a zero length would never advance) or one that runs
// past the block is never handed out, and reading stops there for good.
class DescriptorReader {
public:
    explicit DescriptorReader(std::span<const uint8_t> block) : m_rest(block) {}

    size_t remaining() const { return m_failed ? 0 : m_rest.size(); }

    std::optional<Descriptor> next()
    {
        if (m_failed || m_rest.size() < 2 || m_rest[0] < 2 || m_rest[0] > m_rest.size()) {
            m_failed = true;
            return std::nullopt;
        }
        const Descriptor descriptor(m_rest.first(m_rest[0]));
        m_rest = m_rest.subspan(m_rest[0]);
        return descriptor;
    }

private:
    std::span<const uint8_t> m_rest;
    bool m_failed = false;
};

} // namespace

// The first video-control interface's class-specific descriptors (UVC 1.5, 3.7) give the IDs:
// the input terminal's bTerminalID, the processing unit's bUnitID and the interface's number.
// A malformed block ends the walk where it breaks, with the IDs found up to there.
UVCDescriptor uvcDescriptor(std::span<const uint8_t> configurationBlock)
{
    return uvcDescriptor(configurationBlock, -1);
}

UVCDescriptor uvcDescriptor(std::span<const uint8_t> configurationBlock, int interfaceNumberWanted)
{
    using UVCConstants::DescriptorSubtype;
    UVCDescriptor ids;

    if (configurationBlock.size() < kConfigurationDescriptorLength)
        return ids;
    const size_t configurationLength = configurationBlock[0];
    const size_t totalLength = static_cast<size_t>(configurationBlock[2] | (configurationBlock[3] << 8));
    if (totalLength > configurationBlock.size() || configurationLength < 2 || configurationLength >= totalLength)
        return ids;
    DescriptorReader reader(configurationBlock.first(totalLength).subspan(configurationLength));

    // The video-control interface: passes over every other interface (audio, streaming) and
    // every other descriptor before it.
    std::optional<Descriptor> videoControl;
    while (reader.remaining() > 0 && !videoControl) {
        const auto descriptor = reader.next();
        if (!descriptor)
            return ids;
        if (descriptor->type() != kInterfaceDescriptor)
            continue;
        const auto interfaceClass = descriptor->byte(5);
        const auto interfaceSubclass = descriptor->byte(6);
        if (!interfaceClass || !interfaceSubclass)
            return ids;
        if (*interfaceClass == kVideoClass && *interfaceSubclass == kVideoControlSubclass
            && (interfaceNumberWanted < 0 || descriptor->byte(2) == interfaceNumberWanted))
            videoControl = descriptor;
    }
    if (!videoControl)
        return ids;
    const uint8_t interfaceNumber = *videoControl->byte(2); // the class and subclass bytes lie beyond it

    // The class-specific header must follow the interface descriptor at once; its wTotalLength
    // covers itself and every unit and terminal of the interface.
    const auto header = reader.next();
    if (!header || header->type() != kClassSpecificInterface || header->byte(2) != kVideoControlHeader)
        return ids;
    const auto headerTotal = header->littleEndianWord(5);
    if (!headerTotal || *headerTotal < header->length() || *headerTotal - header->length() > reader.remaining())
        return ids;

    // Units and terminals. Any input terminal counts (a camera terminal is one); a later one
    // replaces an earlier one, and the walk stops as soon as every ID is known.
    int64_t left = static_cast<int64_t>(*headerTotal - header->length());
    while (left > 0) {
        const auto descriptor = reader.next();
        if (!descriptor || descriptor->type() != kClassSpecificInterface)
            return ids;
        const auto subtype = descriptor->byte(2);
        if (!subtype)
            return ids;
        const auto kind = fromRawValue<DescriptorSubtype>(*subtype);
        if (kind == DescriptorSubtype::inputTerminal || kind == DescriptorSubtype::processingUnit) {
            const auto id = descriptor->byte(3);
            if (!id)
                return ids;
            (kind == DescriptorSubtype::inputTerminal ? ids.cameraTerminalID : ids.processingUnitID) = *id;
        }
        ids.interfaceID = interfaceNumber;
        if (ids.cameraTerminalID != -1 && ids.processingUnitID != -1 && ids.interfaceID != -1)
            return ids;
        left -= static_cast<int64_t>(descriptor->length());
    }
    return ids;
}
