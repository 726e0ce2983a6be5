/*
 * Keeps the one process-wide list of simulated cameras behind a mutex. Each entry pairs the
 * camera's address with a weak reference: lookups skip cameras that are gone, and remove() works
 * by address. Lookups hand out strong references made while the lock is held.
 */
#include "simulator/SimulatedBus.h"

#include "simulator/SimulatedCamera.h"

#include <algorithm>

SimulatedBus& SimulatedBus::instance()
{
    static SimulatedBus bus;
    return bus;
}

void SimulatedBus::add(const std::shared_ptr<SimulatedCamera>& camera)
{
    std::lock_guard lock(m_mutex);
    // The raw address is kept beside the weak reference because ~SimulatedCamera calls remove()
    // after its own weak references have expired.
    m_entries.push_back({camera.get(), camera});
}

void SimulatedBus::remove(const SimulatedCamera* camera)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [camera](const Entry& e) { return e.key == camera; });
}

std::vector<std::shared_ptr<SimulatedCamera>> SimulatedBus::cameras() const
{
    std::vector<std::shared_ptr<SimulatedCamera>> result;
    std::lock_guard lock(m_mutex);
    for (const auto& e : m_entries)
        if (auto camera = e.camera.lock())
            result.push_back(std::move(camera));
    return result;
}

std::shared_ptr<SimulatedCamera> SimulatedBus::firstCamera(uint16_t vendorId, uint16_t productId) const
{
    // Goes through a copy from cameras(), so the bus lock is not held while each camera's own lock
    // is taken.
    for (auto& camera : cameras())
        if (camera->vendorId() == vendorId && camera->productId() == productId && !camera->stallsAllRequests())
            return camera;
    return nullptr;
}
