#include "platform/usb/DescriptorReader.h"

#include <algorithm>

namespace {
constexpr std::size_t kInterfaceDescriptorLength = 9;
// bLength, bDescriptorType, bDescriptorSubtype, bUnitID, guidExtensionCode (UVC 1.5, 3.7.2.7).
constexpr std::size_t kGuidOffset = 4;
constexpr std::size_t kExtensionUnitMinimum = kGuidOffset + 16;
} // namespace

std::optional<Descriptor> DescriptorReader::next()
{
    if (atEnd())
        return std::nullopt;
    const std::size_t left = m_block.size() - m_offset;
    const std::size_t length = m_block[m_offset];
    if (left < 2 || length < 2) {
        m_fault = Fault::tooShort;
        return std::nullopt;
    }
    if (length > left) {
        m_fault = Fault::pastEnd;
        return std::nullopt;
    }
    const Descriptor descriptor(m_block.subspan(m_offset, length));
    m_offset += length;
    return descriptor;
}

std::optional<InterfaceDescriptorFields> DescriptorReader::interfaceFields(const Descriptor& descriptor)
{
    if (descriptor.type() != DescriptorCode::kInterface || descriptor.length() < kInterfaceDescriptorLength)
        return std::nullopt;
    const auto b = descriptor.bytes();
    return InterfaceDescriptorFields{b[2], b[3], b[5], b[6], b[7]};
}

std::optional<VideoControlEntity> DescriptorReader::videoControlEntity(const Descriptor& descriptor)
{
    if (descriptor.type() != DescriptorCode::kClassSpecificInterface || descriptor.length() < 4)
        return std::nullopt;
    const auto b = descriptor.bytes();
    VideoControlEntity entity{b[2], b[3], 0, std::nullopt};
    switch (entity.subtype) {
    case DescriptorCode::kInputTerminal:
    case DescriptorCode::kOutputTerminal:
        entity.terminalType = descriptor.word(4).value_or(0);
        return entity;
    case DescriptorCode::kExtensionUnit: {
        if (descriptor.length() < kExtensionUnitMinimum)
            return std::nullopt;
        ExtensionGuid guid{};
        std::copy_n(b.begin() + kGuidOffset, guid.size(), guid.begin());
        entity.guid = guid;
        return entity;
    }
    case DescriptorCode::kSelectorUnit:
    case DescriptorCode::kProcessingUnit:
    case DescriptorCode::kEncodingUnit:
        return entity;
    default:
        return std::nullopt; // the header and anything unknown declare no entity
    }
}

std::vector<InterfaceDescriptorFields> DescriptorReader::interfaces(std::span<const uint8_t> block)
{
    std::vector<InterfaceDescriptorFields> found;
    DescriptorReader reader(block);
    while (const auto descriptor = reader.next()) {
        if (const auto fields = interfaceFields(*descriptor))
            found.push_back(*fields);
    }
    return found;
}

std::optional<std::vector<VideoControlEntity>>
DescriptorReader::videoControlEntities(std::span<const uint8_t> block, std::optional<uint8_t> wanted,
                                       uint8_t* foundInterface)
{
    std::optional<std::vector<VideoControlEntity>> entities;
    uint8_t number = 0;
    DescriptorReader reader(block);
    while (const auto descriptor = reader.next()) {
        if (const auto fields = interfaceFields(*descriptor)) {
            if (entities && fields->number != number)
                break; // the entities of the interface end where the next interface begins
            if (!entities && fields->isVideoControl() && (!wanted || *wanted == fields->number)) {
                entities.emplace();
                number = fields->number;
                if (foundInterface)
                    *foundInterface = number;
            }
        } else if (entities) {
            if (const auto entity = videoControlEntity(*descriptor))
                entities->push_back(*entity);
        }
    }
    return entities;
}

std::optional<uint8_t> DescriptorReader::extensionUnitId(std::span<const uint8_t> block, const ExtensionGuid& guid,
                                                         std::optional<uint8_t> interfaceNumber)
{
    const auto entities = videoControlEntities(block, interfaceNumber);
    if (!entities)
        return std::nullopt;
    for (const auto& entity : *entities) {
        if (entity.subtype == DescriptorCode::kExtensionUnit && entity.guid == guid)
            return entity.id;
    }
    return std::nullopt;
}
