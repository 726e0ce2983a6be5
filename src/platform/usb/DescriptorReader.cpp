#include "platform/usb/DescriptorReader.h"

#include <algorithm>

namespace {
constexpr std::size_t kInterfaceDescriptorLength = 9;
// bLength, bDescriptorType, bDescriptorSubtype, bUnitID, guidExtensionCode (UVC 1.5, 3.7.2.7).
constexpr std::size_t kGuidOffset = 4;
constexpr std::size_t kExtensionUnitMinimum = kGuidOffset + 16;
// The textual GUID's first three fields are numbers of 4, 2 and 2 bytes that the descriptor
// stores little-endian; the last 8 bytes are stored in text order.
constexpr int kTextToDescriptor[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
} // namespace

std::optional<ExtensionGuid> extensionGuidFromText(const QString& text)
{
    QString hex = text.trimmed();
    if (hex.startsWith(QLatin1Char('{')) && hex.endsWith(QLatin1Char('}')))
        hex = hex.mid(1, hex.size() - 2);
    // 8-4-4-4-12 hex digits.
    static const int dashes[] = {8, 13, 18, 23};
    if (hex.size() != 36)
        return std::nullopt;
    for (const int at : dashes) {
        if (hex[at] != QLatin1Char('-'))
            return std::nullopt;
    }
    hex.remove(QLatin1Char('-'));
    std::array<uint8_t, 16> inTextOrder{};
    for (int i = 0; i < 16; ++i) {
        bool ok = false;
        const uint value = hex.mid(2 * i, 2).toUInt(&ok, 16);
        if (!ok || !hex[2 * i].isLetterOrNumber() || !hex[2 * i + 1].isLetterOrNumber())
            return std::nullopt;
        inTextOrder[static_cast<std::size_t>(i)] = static_cast<uint8_t>(value);
    }
    ExtensionGuid guid{};
    for (int i = 0; i < 16; ++i)
        guid[static_cast<std::size_t>(kTextToDescriptor[i])] = inTextOrder[static_cast<std::size_t>(i)];
    return guid;
}

QString extensionGuidText(const ExtensionGuid& guid)
{
    QString text;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += QLatin1Char('-');
        text += QStringLiteral("%1").arg(guid[static_cast<std::size_t>(kTextToDescriptor[i])], 2, 16, QLatin1Char('0'));
    }
    return text;
}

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
