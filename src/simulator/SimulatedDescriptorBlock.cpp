#include "simulator/SimulatedDescriptorBlock.h"

#include <algorithm>

using namespace DescriptorCode;

SimulatedDescriptorBlock::SimulatedDescriptorBlock(std::span<const uint8_t> block)
{
    if (block.size() < 9 || block[0] < 9 || block[1] != kConfiguration) {
        m_error = QStringLiteral("the block does not start with a 9-byte configuration descriptor");
        return;
    }
    const size_t total = block[2] | (block[3] << 8);
    if (total != block.size()) {
        m_error = QStringLiteral("wTotalLength %1 differs from the %2 bytes of the block").arg(total).arg(block.size());
        if (total > block.size())
            return;
        block = block.first(total);
    }
    DescriptorReader reader(block);
    while (const auto descriptor = reader.next())
        m_descriptors.push_back(descriptor->bytes());
    const size_t offset = reader.offset();
    switch (reader.fault()) {
    case DescriptorReader::Fault::none:
        break;
    case DescriptorReader::Fault::tooShort:
        m_error = QStringLiteral("descriptor at byte %1 has length %2").arg(offset).arg(block[offset]);
        break;
    case DescriptorReader::Fault::pastEnd:
        m_error = QStringLiteral("descriptor at byte %1 runs past the end of the block").arg(offset);
        break;
    }
}

std::vector<SimulatedDescriptorBlock::Interface> SimulatedDescriptorBlock::interfaces() const
{
    std::vector<Interface> result;
    for (const auto& d : m_descriptors) {
        if (const auto fields = DescriptorReader::interfaceFields(Descriptor(d)))
            result.push_back(*fields);
    }
    return result;
}

namespace {
// The index of the video-control interface's descriptor, or m_descriptors.size().
size_t findVideoControl(const std::vector<std::span<const uint8_t>>& descriptors, int wantedInterface)
{
    size_t i = 0;
    for (; i < descriptors.size(); ++i) {
        const auto fields = DescriptorReader::interfaceFields(Descriptor(descriptors[i]));
        if (fields && fields->isVideoControl() && (wantedInterface < 0 || fields->number == wantedInterface))
            break;
    }
    return i;
}

bool isHeader(std::span<const uint8_t> d)
{
    return d[1] == kClassSpecificInterface && d.size() >= 7 && d[2] == kHeader;
}
} // namespace

bool SimulatedDescriptorBlock::videoControl(uint8_t& interfaceNumber, std::vector<Entity>& entities,
                                            QString& problem, int wantedInterface) const
{
    entities.clear();
    size_t i = findVideoControl(m_descriptors, wantedInterface);
    if (i == m_descriptors.size()) {
        problem = wantedInterface < 0
            ? QStringLiteral("no video-control interface (class 14, subclass 1)")
            : QStringLiteral("no video-control interface numbered %1").arg(wantedInterface);
        return false;
    }
    interfaceNumber = m_descriptors[i][2];
    ++i;
    if (i == m_descriptors.size() || !isHeader(m_descriptors[i])) {
        problem = QStringLiteral("the video-control interface is not followed by its header");
        return false;
    }
    const auto& header = m_descriptors[i];
    const size_t headerTotal = header[5] | (header[6] << 8);
    size_t covered = header.size();
    for (++i; covered < headerTotal && i < m_descriptors.size() && m_descriptors[i][1] == kClassSpecificInterface; ++i) {
        covered += m_descriptors[i].size();
        if (const auto entity = DescriptorReader::videoControlEntity(Descriptor(m_descriptors[i])))
            entities.push_back(*entity);
    }
    if (covered != headerTotal) {
        problem = QStringLiteral("the video-control header's wTotalLength %1 does not match the %2 bytes of its "
                                 "terminal and unit descriptors")
                      .arg(headerTotal)
                      .arg(covered);
        return false;
    }
    return true;
}

std::vector<uint8_t> SimulatedDescriptorBlock::withExtensionUnit(std::span<const uint8_t> block, uint8_t interfaceNumber,
                                                                 uint8_t unitId, const ExtensionGuid& guid,
                                                                 uint8_t sourceId, const std::vector<uint8_t>& selectors)
{
    std::vector<uint8_t> result(block.begin(), block.end());
    const SimulatedDescriptorBlock parsed(block);
    if (!parsed.error().isEmpty())
        return result;
    const size_t i = findVideoControl(parsed.m_descriptors, interfaceNumber);
    if (i + 1 >= parsed.m_descriptors.size() || !isHeader(parsed.m_descriptors[i + 1]))
        return result;
    const auto header = parsed.m_descriptors[i + 1];
    const size_t headerOffset = static_cast<size_t>(header.data() - block.data());
    const size_t headerTotal = header[5] | (header[6] << 8);
    const size_t insertAt = headerOffset + headerTotal;
    if (insertAt > block.size())
        return result;

    // UVC 1.5, 3.7.2.7: bmControls has a bit per selector (bit 0 = selector 1).
    uint8_t controlSize = 1;
    for (const uint8_t selector : selectors)
        controlSize = std::max<uint8_t>(controlSize, static_cast<uint8_t>((selector + 7) / 8));
    std::vector<uint8_t> unit{0, kClassSpecificInterface, kExtensionUnit, unitId};
    unit.insert(unit.end(), guid.begin(), guid.end());
    unit.push_back(static_cast<uint8_t>(selectors.size())); // bNumControls
    unit.push_back(1);                                       // bNrInPins
    unit.push_back(sourceId);
    unit.push_back(controlSize);
    std::vector<uint8_t> controls(controlSize, 0);
    for (const uint8_t selector : selectors) {
        if (selector >= 1)
            controls[(selector - 1) / 8] |= static_cast<uint8_t>(1u << ((selector - 1) % 8));
    }
    unit.insert(unit.end(), controls.begin(), controls.end());
    unit.push_back(0); // iExtension
    unit[0] = static_cast<uint8_t>(unit.size());

    const auto grow = [&](size_t at, size_t by) {
        const size_t value = (result[at] | (result[at + 1] << 8)) + by;
        result[at] = static_cast<uint8_t>(value & 0xFF);
        result[at + 1] = static_cast<uint8_t>(value >> 8);
    };
    grow(2, unit.size());
    grow(headerOffset + 5, unit.size());
    result.insert(result.begin() + static_cast<std::ptrdiff_t>(insertAt), unit.begin(), unit.end());
    return result;
}
