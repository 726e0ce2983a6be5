#pragma once

#include "platform/capture/PipeWireVideoSources.h"

// The user's PipeWire through libpipewire: each listing connects, reads the registry, asks every
// video source node and V4L2 device for its full properties (the registry entry shows only a
// few), waits for the daemon to have answered all of it, and disconnects. Everything runs on
// the calling thread, in a loop of its own, so any thread may list.
class LibPipeWireVideoSources : public PipeWireVideoSources {
public:
    bool mayBeRunning() const override;
    std::optional<Listing> list(std::chrono::milliseconds limit) override;
};
