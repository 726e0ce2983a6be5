#pragma once

#include "platform/usb/DescriptorReader.h"

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

// A configuration descriptor block cut into its descriptors by the bounded descriptor reader, so a
// block with a zero length, a length running past the end or a wTotalLength larger than the bytes
// never makes the walk leave the block: it stops at the first fault and says what it was.
class SimulatedDescriptorBlock {
public:
    using Interface = InterfaceDescriptorFields;
    // A terminal or unit of a video-control interface.
    using Entity = VideoControlEntity;

    explicit SimulatedDescriptorBlock(std::span<const uint8_t> block);

    // Empty when the whole block is well formed.
    const QString& error() const { return m_error; }
    // The descriptors read before any fault, the configuration descriptor first.
    const std::vector<std::span<const uint8_t>>& descriptors() const { return m_descriptors; }

    // Every interface descriptor (each alternate setting), in block order.
    std::vector<Interface> interfaces() const;

    // The first video-control interface (class 14, subclass 1), or the one numbered
    // wantedInterface (>= 0) of a device with several video functions: its number and the
    // terminals and units its header covers. Fills `problem` and returns false when there is none
    // or its header is missing or inconsistent.
    bool videoControl(uint8_t& interfaceNumber, std::vector<Entity>& entities, QString& problem,
                      int wantedInterface = -1) const;

    // The block with an extension unit added to the video-control interface `interfaceNumber`:
    // unit `unitId` with this GUID, fed by `sourceId`, declaring the controls whose selectors are
    // given. It is written after the interface's last unit or terminal, and the header's and the
    // configuration's wTotalLength grow by its length. The block must be well formed (error()
    // empty); on a block that is not, or an interface without its header, the block comes back
    // unchanged.
    static std::vector<uint8_t> withExtensionUnit(std::span<const uint8_t> block, uint8_t interfaceNumber,
                                                  uint8_t unitId, const ExtensionGuid& guid, uint8_t sourceId,
                                                  const std::vector<uint8_t>& selectors);

private:
    std::vector<std::span<const uint8_t>> m_descriptors;
    QString m_error;
};
