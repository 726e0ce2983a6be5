#pragma once

#include <cstdint>
#include <span>

// The IDs every control request needs, from a camera's configuration descriptor; -1 where the
// walk found no such descriptor.
struct UVCDescriptor {
    int64_t processingUnitID = -1;
    int64_t cameraTerminalID = -1;
    int64_t interfaceID = -1;
};

// Walks a configuration descriptor block (starting with the configuration descriptor) for the
// first video-control interface's input terminal, processing unit and interface number. The
// bytes come from a device: the walk never reads outside the block, whatever lengths it says.
UVCDescriptor uvcDescriptor(std::span<const uint8_t> configurationBlock);
// The same walk for the video-control interface with this number (a device with several video
// functions: each function's requests need its own unit and terminal IDs).
UVCDescriptor uvcDescriptor(std::span<const uint8_t> configurationBlock, int interfaceNumber);
