#include "platform/MultimediaCameraDiscovery.h"

#include "platform/V4l2CaptureDeviceHandle.h"

#include <QMediaDevices>

namespace {
QString nodeOf(const PlatformCaptureDevice& device)
{
    const auto* handle = dynamic_cast<const V4l2CaptureDeviceHandle*>(device.handle.get());
    return handle ? handle->device().nodePath : QString();
}

// The same camera on the same node: a camera unplugged and plugged again between two listings
// may come back on another node, and then its old handle is stale.
bool sameCamera(const PlatformCaptureDevice& a, const PlatformCaptureDevice& b)
{
    return a == b && nodeOf(a) == nodeOf(b);
}
} // namespace

MultimediaCameraDiscovery::MultimediaCameraDiscovery(SysfsCameraMapper mapper, QObject* parent)
    : MultimediaCameraDiscovery(std::move(mapper), &MultimediaCameraDiscovery::qtInputs, parent)
{
    m_mediaDevices = new QMediaDevices(this);
    connect(m_mediaDevices, &QMediaDevices::videoInputsChanged, this, &MultimediaCameraDiscovery::refresh);
}

MultimediaCameraDiscovery::MultimediaCameraDiscovery(SysfsCameraMapper mapper, Lister lister, QObject* parent)
    : CameraDiscovery(parent), m_mapper(std::move(mapper)), m_lister(std::move(lister))
{
    m_devices = listDevices();
}

MultimediaCameraDiscovery::~MultimediaCameraDiscovery() = default;

QList<MultimediaCameraDiscovery::Input> MultimediaCameraDiscovery::qtInputs()
{
    QList<Input> inputs;
    for (const QCameraDevice& camera : QMediaDevices::videoInputs())
        inputs.append({QString::fromUtf8(camera.id()), camera.description(), camera});
    return inputs;
}

QList<PlatformCaptureDevice> MultimediaCameraDiscovery::listDevices() const
{
    QList<PlatformCaptureDevice> devices;
    for (const Input& input : m_lister()) {
        auto mapped = m_mapper.map(input.id);
        if (mapped && !mapped->isCapture)
            continue;
        PlatformCaptureDevice device;
        device.localizedName = input.description;
        if (mapped) {
            device.uniqueID = mapped->uniqueID();
            device.modelID = mapped->modelID();
            device.handle = std::make_shared<V4l2CaptureDeviceHandle>(std::move(*mapped), m_mapper, input.camera);
        } else {
            // Not a video node sysfs knows: listed under Qt's own id, without controls.
            SysfsVideoDevice unknown;
            unknown.nodePath = input.id;
            device.uniqueID = input.id;
            device.modelID = QStringLiteral("V4L2 Camera (unknown)");
            device.handle = std::make_shared<V4l2CaptureDeviceHandle>(std::move(unknown), m_mapper, input.camera);
        }
        // Qt may list one node twice (several backends' views); the first entry stands.
        const bool duplicate = std::any_of(devices.cbegin(), devices.cend(),
                                           [&](const PlatformCaptureDevice& d) { return d == device; });
        if (!duplicate)
            devices.append(std::move(device));
    }
    return devices;
}

void MultimediaCameraDiscovery::refresh()
{
    const QList<PlatformCaptureDevice> previous = m_devices;
    const QList<PlatformCaptureDevice> current = listDevices();
    auto contains = [](const QList<PlatformCaptureDevice>& list, const PlatformCaptureDevice& device) {
        return std::any_of(list.cbegin(), list.cend(),
                           [&](const PlatformCaptureDevice& d) { return sameCamera(d, device); });
    };

    // Cameras still present keep their first entry (and handle); new ones go at the end.
    QList<PlatformCaptureDevice> kept;
    QList<PlatformCaptureDevice> gone;
    for (const auto& device : previous)
        (contains(current, device) ? kept : gone).append(device);
    QList<PlatformCaptureDevice> added;
    for (const auto& device : current) {
        if (!contains(previous, device))
            added.append(device);
    }

    m_devices = kept + added;
    for (const auto& device : gone)
        emit deviceDisconnected(device);
    for (const auto& device : added)
        emit deviceConnected(device);
}
