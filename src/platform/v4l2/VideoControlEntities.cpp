#include "platform/v4l2/VideoControlEntities.h"

namespace {
constexpr uint8_t kInterfaceDescriptorType = 0x04;
constexpr uint8_t kClassSpecificInterfaceType = 0x24;
constexpr uint8_t kVideoClass = 0x0E;
constexpr uint8_t kVideoControlSubClass = 0x01;

// Class-specific video-control descriptor subtypes (UVC 1.5, A.5).
constexpr uint8_t kInputTerminal = 0x02;
constexpr uint8_t kOutputTerminal = 0x03;
constexpr uint8_t kSelectorUnit = 0x04;
constexpr uint8_t kProcessingUnit = 0x05;
constexpr uint8_t kExtensionUnit = 0x06;
constexpr uint8_t kEncodingUnit = 0x07;
} // namespace

VideoControlEntities VideoControlEntities::fromConfiguration(std::span<const uint8_t> block,
                                                             std::optional<uint8_t> wanted)
{
    VideoControlEntities entities;
    bool inside = false;
    std::size_t offset = 0;
    while (block.size() - offset >= 3) {
        const std::size_t length = block[offset];
        if (length < 3 || length > block.size() - offset)
            break;
        const uint8_t type = block[offset + 1];
        if (type == kInterfaceDescriptorType && length >= 9) {
            const uint8_t number = block[offset + 2];
            const bool isVideoControl = block[offset + 5] == kVideoClass && block[offset + 6] == kVideoControlSubClass;
            if (inside && number != *entities.m_interfaceNumber)
                break; // the entities of the interface end where the next interface begins
            if (!inside && isVideoControl && (!wanted || *wanted == number)) {
                inside = true;
                entities.m_interfaceNumber = number;
            }
        } else if (inside && type == kClassSpecificInterfaceType && length >= 4) {
            const uint8_t id = block[offset + 3];
            switch (block[offset + 2]) {
            case kInputTerminal:
                entities.m_kinds[id] = Kind::inputTerminal;
                break;
            case kProcessingUnit:
                entities.m_kinds[id] = Kind::processingUnit;
                break;
            case kOutputTerminal:
            case kSelectorUnit:
            case kExtensionUnit:
            case kEncodingUnit:
                entities.m_kinds[id] = Kind::other;
                break;
            default:
                break; // the header and anything unknown declare no entity
            }
        }
        offset += length;
    }
    return entities;
}

std::optional<VideoControlEntities::Kind> VideoControlEntities::kindOf(uint8_t entityID) const
{
    const auto it = m_kinds.find(entityID);
    if (it == m_kinds.end())
        return std::nullopt;
    return it->second;
}
