#include "simulator/SimulatedCameraDiscovery.h"

#include "simulator/SimulatedCamera.h"

#include <algorithm>

std::unique_ptr<SimulatedCameraDiscovery> SimulatedCameraDiscovery::fromRequests(const QStringList& requested,
                                                                                QStringList& problems)
{
    QStringList files;
    for (const QString& value : requested) {
        if (value.isEmpty())
            files << SimulatedCamera::defaultModelFiles();
        else
            files << value;
    }
    auto discovery = std::make_unique<SimulatedCameraDiscovery>();
    for (const QString& file : files) {
        auto camera = SimulatedCamera::fromModelFile(file);
        if (!camera) {
            problems << QStringLiteral("cannot simulate a camera from %1: %2").arg(file, camera.error());
            continue;
        }
        discovery->plug(camera.value());
    }
    return discovery;
}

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
