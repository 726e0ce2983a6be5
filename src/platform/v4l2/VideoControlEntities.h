#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>

// What kind of entity each terminal or unit ID of a camera's video-control interface is, read
// from the interface's class-specific descriptors. A control request names only the entity's
// ID; which controls it can address depends on whether that entity is the camera (input)
// terminal, a processing unit, or an extension unit (whose requests go to the driver raw).
class VideoControlEntities {
public:
    enum class Kind { inputTerminal, processingUnit, extensionUnit, other };

    // Walks the configuration block for the video-control interface with this number (the
    // first one when none is given). Never reads outside the block; an entity list cut short
    // by a broken descriptor keeps what came before it.
    static VideoControlEntities fromConfiguration(std::span<const uint8_t> configurationBlock,
                                                  std::optional<uint8_t> interfaceNumber = std::nullopt);

    // None for an ID that no descriptor of the interface declares.
    std::optional<Kind> kindOf(uint8_t entityID) const;
    // The video-control interface found, if any.
    std::optional<uint8_t> interfaceNumber() const { return m_interfaceNumber; }

    void add(uint8_t entityID, Kind kind) { m_kinds[entityID] = kind; }
    void setInterfaceNumber(uint8_t number) { m_interfaceNumber = number; }

private:
    std::map<uint8_t, Kind> m_kinds;
    std::optional<uint8_t> m_interfaceNumber;
};
