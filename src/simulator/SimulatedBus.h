#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class SimulatedCamera;

// The process-wide register of live simulated cameras: what "the USB bus" is for the simulated
// backend. It holds weak references, so a camera leaves it when its last owner lets go; cameras
// register themselves when they are made.
class SimulatedBus {
public:
    static SimulatedBus& instance();

    void add(const std::shared_ptr<SimulatedCamera>& camera);
    void remove(const SimulatedCamera* camera);

    // The live cameras, oldest first.
    std::vector<std::shared_ptr<SimulatedCamera>> cameras() const;
    // The first live, plugged-in camera with these IDs, or null.
    std::shared_ptr<SimulatedCamera> firstCamera(uint16_t vendorId, uint16_t productId) const;

private:
    struct Entry {
        const SimulatedCamera* key;
        std::weak_ptr<SimulatedCamera> camera;
    };
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
};
