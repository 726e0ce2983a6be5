#pragma once

#include "platform/capture/CameraDiscovery.h"

#include <memory>
#include <vector>

// Several discovery backends seen as one: the cameras of every backend, in the order the
// backends were added, and each backend's connect and disconnect signals passed on.
class CompositeCameraDiscovery : public CameraDiscovery {
    Q_OBJECT
public:
    explicit CompositeCameraDiscovery(QObject* parent = nullptr);
    ~CompositeCameraDiscovery() override;

    // Takes ownership; returns the backend so the caller can keep using it (e.g. to plug in a
    // simulated camera).
    CameraDiscovery* addBackend(std::unique_ptr<CameraDiscovery> backend);
    QList<CameraDiscovery*> backends() const;

    QList<PlatformCaptureDevice> devices() const override;

private:
    std::vector<std::unique_ptr<CameraDiscovery>> m_backends;
};
