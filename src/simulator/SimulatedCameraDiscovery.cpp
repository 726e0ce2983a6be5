#include "simulator/SimulatedCameraDiscovery.h"

#include "simulator/SimulatedCamera.h"

#include <algorithm>

QList<PlatformCaptureDevice> SimulatedCameraDiscovery::devices() const
{
    QList<PlatformCaptureDevice> list;
    for (const auto& camera : m_cameras)
        list.append(camera->platformDevice());
    return list;
}

void SimulatedCameraDiscovery::plug(const std::shared_ptr<SimulatedCamera>& camera)
{
    if (!camera || std::find(m_cameras.begin(), m_cameras.end(), camera) != m_cameras.end())
        return;
    camera->stallAllRequests(false);
    m_cameras.push_back(camera);
    emit deviceConnected(camera->platformDevice());
}

void SimulatedCameraDiscovery::unplug(const std::shared_ptr<SimulatedCamera>& camera)
{
    const auto it = std::find(m_cameras.begin(), m_cameras.end(), camera);
    if (it == m_cameras.end())
        return;
    m_cameras.erase(it);
    camera->stallAllRequests(true);
    emit deviceDisconnected(camera->platformDevice());
}
