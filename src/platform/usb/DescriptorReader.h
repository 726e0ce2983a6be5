#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// One descriptor of a block: at least its bLength and bDescriptorType, bounded by its bLength. A
// field beyond the descriptor's own length gives no value.
class Descriptor {
public:
    explicit Descriptor(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    std::size_t length() const { return m_bytes.size(); }
    uint8_t type() const { return m_bytes[1]; } // every descriptor handed out holds at least 2 bytes
    std::span<const uint8_t> bytes() const { return m_bytes; }

    std::optional<uint8_t> byte(std::size_t offset) const
    {
        if (offset >= m_bytes.size())
            return std::nullopt;
        return m_bytes[offset];
    }
    std::optional<uint16_t> word(std::size_t offset) const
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

// Descriptor types and the video class codes every walker of a configuration block needs (USB 2.0,
// 9.4; UVC 1.5, A.1-A.5).
namespace DescriptorCode {
constexpr uint8_t kConfiguration = 0x02;
constexpr uint8_t kInterface = 0x04;
constexpr uint8_t kClassSpecificInterface = 0x24;
constexpr uint8_t kVideoClass = 0x0E;
constexpr uint8_t kVideoControlSubclass = 0x01;
// Class-specific video-control descriptor subtypes.
constexpr uint8_t kHeader = 0x01;
constexpr uint8_t kInputTerminal = 0x02;
constexpr uint8_t kOutputTerminal = 0x03;
constexpr uint8_t kSelectorUnit = 0x04;
constexpr uint8_t kProcessingUnit = 0x05;
constexpr uint8_t kExtensionUnit = 0x06;
constexpr uint8_t kEncodingUnit = 0x07;
} // namespace DescriptorCode

// An extension unit's guidExtensionCode, as the descriptor carries it (the first three fields of
// the textual GUID little-endian, the rest in order).
using ExtensionGuid = std::array<uint8_t, 16>;

// One interface descriptor (each alternate setting has its own).
struct InterfaceDescriptorFields {
    uint8_t number = 0;
    uint8_t alternateSetting = 0;
    uint8_t interfaceClass = 0;
    uint8_t interfaceSubClass = 0;
    uint8_t interfaceProtocol = 0;

    bool isVideoControl() const
    {
        return interfaceClass == DescriptorCode::kVideoClass
            && interfaceSubClass == DescriptorCode::kVideoControlSubclass;
    }
};

// A terminal or unit of a video-control interface, from its class-specific descriptor.
struct VideoControlEntity {
    uint8_t subtype = 0;       // DescriptorCode::kInputTerminal ... kEncodingUnit
    uint8_t id = 0;            // bTerminalID / bUnitID
    uint16_t terminalType = 0; // input and output terminals only (0x0201 = camera)
    std::optional<ExtensionGuid> guid; // extension units only
};

// Hands out the consecutive descriptors of a block (a configuration block, or any part of one).
// The lengths come from the device: a descriptor too short to hold its own length and type (a
// zero length would never advance) or one that runs past the block is never handed out, and
// reading stops there for good. Nothing outside the block is ever read.
class DescriptorReader {
public:
    enum class Fault { none, tooShort, pastEnd };

    explicit DescriptorReader(std::span<const uint8_t> block) : m_block(block) {}

    // The next descriptor, or none at the end of the block or at the first fault.
    std::optional<Descriptor> next();
    // Whether bytes remain that have not been handed out (and no fault stopped the reading).
    bool atEnd() const { return m_fault != Fault::none || m_offset >= m_block.size(); }
    std::size_t remaining() const { return m_fault != Fault::none ? 0 : m_block.size() - m_offset; }
    // Where the next descriptor starts (or the faulty one started), from the block's first byte.
    std::size_t offset() const { return m_offset; }
    Fault fault() const { return m_fault; }

    // The fields of an interface descriptor; none for another descriptor or one too short.
    static std::optional<InterfaceDescriptorFields> interfaceFields(const Descriptor& descriptor);
    // The entity a class-specific video-control descriptor declares; none for the header, an
    // unknown subtype, another descriptor type, or a descriptor too short for what it declares (an
    // extension unit shorter than its GUID declares none).
    static std::optional<VideoControlEntity> videoControlEntity(const Descriptor& descriptor);

    // Every interface descriptor of a configuration block, in block order, up to the first fault.
    static std::vector<InterfaceDescriptorFields> interfaces(std::span<const uint8_t> block);
    // The terminals and units of the video-control interface numbered `interfaceNumber` (the first
    // video-control interface when none is given): the class-specific descriptors after its
    // interface descriptor, up to the next interface descriptor of another number or the first
    // fault. `foundInterface` (if given) receives the interface's number; none when there is no
    // such interface.
    static std::optional<std::vector<VideoControlEntity>>
    videoControlEntities(std::span<const uint8_t> block, std::optional<uint8_t> interfaceNumber = std::nullopt,
                         uint8_t* foundInterface = nullptr);
    // The unit ID of the extension unit with this GUID in that video-control interface; none when
    // the interface has no such unit.
    static std::optional<uint8_t> extensionUnitId(std::span<const uint8_t> block, const ExtensionGuid& guid,
                                                  std::optional<uint8_t> interfaceNumber = std::nullopt);

private:
    std::span<const uint8_t> m_block;
    std::size_t m_offset = 0;
    Fault m_fault = Fault::none;
};
