#pragma once

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

// A configuration descriptor block cut into its descriptors. Every length is checked against
// what remains before it is used, so a block with a zero length, a length running past the end
// or a wTotalLength larger than the bytes never makes the reader leave the block: it stops at
// the first fault and says what it was.
class SimulatedDescriptorBlock {
public:
    struct Interface {
        uint8_t number = 0;
        uint8_t alternateSetting = 0;
        uint8_t interfaceClass = 0;
        uint8_t interfaceSubClass = 0;
        uint8_t interfaceProtocol = 0;
    };

    // A terminal or unit of a video-control interface.
    struct Entity {
        uint8_t id = 0;
        uint8_t subtype = 0;       // 0x02 input terminal, 0x03 output terminal, 0x04..0x07 units
        uint16_t terminalType = 0; // input and output terminals only (0x0201 = camera)
    };

    explicit SimulatedDescriptorBlock(std::span<const uint8_t> block);

    // Empty when the whole block is well formed.
    const QString& error() const { return m_error; }
    // The descriptors read before any fault, the configuration descriptor first.
    const std::vector<std::span<const uint8_t>>& descriptors() const { return m_descriptors; }

    // Every interface descriptor (each alternate setting), in block order.
    std::vector<Interface> interfaces() const;

    // The first video-control interface (class 14, subclass 1): its number and the terminals
    // and units its header covers. Fills `problem` and returns false when there is none or its
    // header is missing or inconsistent.
    // The first video-control interface, or the one numbered wantedInterface (>= 0) of a device
    // with several video functions.
    bool videoControl(uint8_t& interfaceNumber, std::vector<Entity>& entities, QString& problem,
                      int wantedInterface = -1) const;

private:
    std::vector<std::span<const uint8_t>> m_descriptors;
    QString m_error;
};
