#pragma once

#include "platform/capture/CameraDiscovery.h"

#include <QStringList>

#include <memory>
#include <vector>

class SimulatedCamera;

// Simulated cameras as a camera listing: plugged in and pulled out from code. Pulling a camera
// out makes it refuse every request, as a device that has left the bus.
class SimulatedCameraDiscovery : public CameraDiscovery {
    Q_OBJECT
public:
    using CameraDiscovery::CameraDiscovery;

    // The cameras a command line asks for with --simulate (an empty value: the shipped models)
    // and --simulate=FILE (one camera per file). A file that does not make a camera costs that
    // camera only; it adds one line to `problems`.
    static std::unique_ptr<SimulatedCameraDiscovery> fromRequests(const QStringList& requested, QStringList& problems);

    QList<PlatformCaptureDevice> devices() const override;

    // Plugs the camera in (again): it answers requests and is announced. A camera already
    // plugged in is left alone.
    void plug(const std::shared_ptr<SimulatedCamera>& camera);
    void add(const std::shared_ptr<SimulatedCamera>& camera) { plug(camera); }
    void unplug(const std::shared_ptr<SimulatedCamera>& camera);

    std::vector<std::shared_ptr<SimulatedCamera>> cameras() const { return m_cameras; }

private:
    std::vector<std::shared_ptr<SimulatedCamera>> m_cameras; // in plug order
};
