#include "platform/capture/CompositeCameraDiscovery.h"

CompositeCameraDiscovery::CompositeCameraDiscovery(QObject* parent) : CameraDiscovery(parent) {}

CompositeCameraDiscovery::~CompositeCameraDiscovery() = default;

CameraDiscovery* CompositeCameraDiscovery::addBackend(std::unique_ptr<CameraDiscovery> backend)
{
    if (!backend)
        return nullptr;
    CameraDiscovery* raw = backend.get();
    connect(raw, &CameraDiscovery::deviceConnected, this, &CameraDiscovery::deviceConnected);
    connect(raw, &CameraDiscovery::deviceDisconnected, this, &CameraDiscovery::deviceDisconnected);
    m_backends.push_back(std::move(backend));
    return raw;
}

QList<CameraDiscovery*> CompositeCameraDiscovery::backends() const
{
    QList<CameraDiscovery*> result;
    for (const auto& backend : m_backends)
        result.append(backend.get());
    return result;
}

QList<PlatformCaptureDevice> CompositeCameraDiscovery::devices() const
{
    QList<PlatformCaptureDevice> result;
    for (const auto& backend : m_backends)
        result.append(backend->devices());
    return result;
}
