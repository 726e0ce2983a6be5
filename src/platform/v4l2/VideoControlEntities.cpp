#include "platform/v4l2/VideoControlEntities.h"

#include "platform/usb/DescriptorReader.h"

VideoControlEntities VideoControlEntities::fromConfiguration(std::span<const uint8_t> block,
                                                             std::optional<uint8_t> wanted)
{
    VideoControlEntities entities;
    uint8_t number = 0;
    const auto found = DescriptorReader::videoControlEntities(block, wanted, &number);
    if (!found)
        return entities;
    entities.m_interfaceNumber = number;
    for (const auto& entity : *found) {
        switch (entity.subtype) {
        case DescriptorCode::kInputTerminal:
            entities.m_kinds[entity.id] = Kind::inputTerminal;
            break;
        case DescriptorCode::kProcessingUnit:
            entities.m_kinds[entity.id] = Kind::processingUnit;
            break;
        case DescriptorCode::kExtensionUnit:
            entities.m_kinds[entity.id] = Kind::extensionUnit;
            break;
        default:
            entities.m_kinds[entity.id] = Kind::other;
            break;
        }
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
