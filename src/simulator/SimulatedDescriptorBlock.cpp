#include "simulator/SimulatedDescriptorBlock.h"

namespace {
constexpr uint8_t kConfigurationType = 0x02;
constexpr uint8_t kInterfaceType = 0x04;
constexpr uint8_t kClassSpecificInterface = 0x24;
constexpr uint8_t kVideoClass = 0x0E;
constexpr uint8_t kVideoControlSubClass = 0x01;
constexpr uint8_t kHeaderSubtype = 0x01;
constexpr uint8_t kInputTerminal = 0x02;
constexpr uint8_t kOutputTerminal = 0x03;
} // namespace

SimulatedDescriptorBlock::SimulatedDescriptorBlock(std::span<const uint8_t> block)
{
    if (block.size() < 9 || block[0] < 9 || block[1] != kConfigurationType) {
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
    size_t offset = 0;
    while (offset < block.size()) {
        const size_t remaining = block.size() - offset;
        const size_t length = block[offset];
        if (remaining < 2 || length < 2) {
            m_error = QStringLiteral("descriptor at byte %1 has length %2").arg(offset).arg(length);
            return;
        }
        if (length > remaining) {
            m_error = QStringLiteral("descriptor at byte %1 runs past the end of the block").arg(offset);
            return;
        }
        m_descriptors.push_back(block.subspan(offset, length));
        offset += length;
    }
}

std::vector<SimulatedDescriptorBlock::Interface> SimulatedDescriptorBlock::interfaces() const
{
    std::vector<Interface> result;
    for (const auto& d : m_descriptors) {
        if (d[1] != kInterfaceType || d.size() < 9)
            continue;
        result.push_back({d[2], d[3], d[5], d[6], d[7]});
    }
    return result;
}

bool SimulatedDescriptorBlock::videoControl(uint8_t& interfaceNumber, std::vector<Entity>& entities,
                                            QString& problem, int wantedInterface) const
{
    entities.clear();
    size_t i = 0;
    while (i < m_descriptors.size()) {
        const auto& d = m_descriptors[i];
        if (d[1] == kInterfaceType && d.size() >= 9 && d[5] == kVideoClass && d[6] == kVideoControlSubClass
            && (wantedInterface < 0 || d[2] == wantedInterface))
            break;
        ++i;
    }
    if (i == m_descriptors.size()) {
        problem = wantedInterface < 0
            ? QStringLiteral("no video-control interface (class 14, subclass 1)")
            : QStringLiteral("no video-control interface numbered %1").arg(wantedInterface);
        return false;
    }
    interfaceNumber = m_descriptors[i][2];
    ++i;
    if (i == m_descriptors.size() || m_descriptors[i][1] != kClassSpecificInterface || m_descriptors[i].size() < 7
        || m_descriptors[i][2] != kHeaderSubtype) {
        problem = QStringLiteral("the video-control interface is not followed by its header");
        return false;
    }
    const auto& header = m_descriptors[i];
    const size_t headerTotal = header[5] | (header[6] << 8);
    size_t covered = header.size();
    for (++i; covered < headerTotal && i < m_descriptors.size() && m_descriptors[i][1] == kClassSpecificInterface; ++i) {
        const auto& d = m_descriptors[i];
        covered += d.size();
        if (d.size() < 4)
            continue;
        Entity entity{d[3], d[2], 0};
        if ((d[2] == kInputTerminal || d[2] == kOutputTerminal) && d.size() >= 6)
            entity.terminalType = static_cast<uint16_t>(d[4] | (d[5] << 8));
        entities.push_back(entity);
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
