#include "platform/capture/MultimediaCameraDiscovery.h"

#include "platform/capture/V4l2PreviewHandle.h"

#include <QDir>
#include <QFileSystemWatcher>
#include <QMediaDevices>
#include <QTimer>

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
    watchDeviceFolder();
}

void MultimediaCameraDiscovery::watchDeviceFolder()
{
    // Qt learns of an unplugged camera from udev through GStreamer, which can lag or miss it
    // while the node is long gone. A change in the device folder also takes a new listing
    // (coalesced: a camera brings and takes several nodes at once).
    auto* settle = new QTimer(this);
    settle->setSingleShot(true);
    settle->setInterval(250);
    connect(settle, &QTimer::timeout, this, &MultimediaCameraDiscovery::refresh);
    // The folder changes for every terminal opened; only a change of the video nodes counts.
    auto videoNodes = [root = m_mapper.devRoot()] {
        return QDir(root).entryList({QStringLiteral("video*")}, QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    };
    auto* watcher = new QFileSystemWatcher(QStringList{m_mapper.devRoot()}, this);
    connect(watcher, &QFileSystemWatcher::directoryChanged, settle,
            [settle, videoNodes, seen = videoNodes()]() mutable {
                QStringList now = videoNodes();
                if (now != seen) {
                    seen = std::move(now);
                    settle->start();
                }
            });
}

MultimediaCameraDiscovery::~MultimediaCameraDiscovery() = default;

QList<MultimediaCameraDiscovery::Input> MultimediaCameraDiscovery::qtInputs()
{
    QList<Input> inputs;
    for (const QCameraDevice& camera : QMediaDevices::videoInputs())
        inputs.append({QString::fromUtf8(camera.id()), camera.description(), camera});
    return inputs;
}

std::optional<SysfsVideoDevice> MultimediaCameraDiscovery::nodeFor(const Input& input,
                                                                  QList<SysfsVideoDevice>& unclaimed) const
{
    // A backend whose camera ids are node paths names its node.
    if (input.id.startsWith(QLatin1Char('/'))) {
        auto mapped = m_mapper.map(input.id);
        if (mapped) {
            unclaimed.removeIf([&](const SysfsVideoDevice& d) { return d.nodeName == mapped->nodeName; });
        }
        return mapped;
    }
    // Qt's GStreamer backend numbers its cameras instead. Its description is the driver's card
    // name, which sysfs keeps as the node's `name`: the first capture node of that name not yet
    // taken is this camera. Identical cameras share a name; they are taken in node order.
    // Drivers other than uvcvideo (vivid, for one) give the node a name of its own; Qt's
    // description is then the card name the node reports.
    // Where the user's PipeWire serves the cameras and GStreamer has its PipeWire element, Qt
    // lists PipeWire's camera nodes instead, each described as its session manager names it:
    // the card name with " (V4L2)" after it and any colon made a space.
    QString description = input.description;
    bool throughPipeWire = false;
    if (description.endsWith(QLatin1String(" (V4L2)"))) {
        description.chop(7);
        throughPipeWire = true;
    }
    auto named = [&](QString text) {
        if (throughPipeWire)
            text.replace(QLatin1Char(':'), QLatin1Char(' '));
        return !text.isEmpty() && text == description;
    };
    for (qsizetype i = 0; i < unclaimed.size(); ++i) {
        if (named(unclaimed[i].name) || named(unclaimed[i].card))
            return unclaimed.takeAt(i);
    }
    return std::nullopt;
}

QList<PlatformCaptureDevice> MultimediaCameraDiscovery::listDevices() const
{
    const QList<Input> inputs = m_lister();
    QList<SysfsVideoDevice> unclaimed;
    if (std::any_of(inputs.cbegin(), inputs.cend(), [](const Input& i) { return !i.id.startsWith(QLatin1Char('/')); }))
        unclaimed = m_mapper.captureDevices();

    QList<PlatformCaptureDevice> devices;
    for (const Input& input : inputs) {
        auto mapped = nodeFor(input, unclaimed);
        if (mapped && !mapped->isCapture)
            continue;
        // A numbered camera without a node is one whose node has just gone (Qt learns of an
        // unplugged camera after sysfs does); listing it would bring back a phantom.
        if (!mapped && !input.id.startsWith(QLatin1Char('/')))
            continue;
        PlatformCaptureDevice device;
        device.localizedName = input.description;
        if (mapped) {
            device.uniqueID = mapped->uniqueID();
            device.modelID = mapped->modelID();
            device.handle = std::make_shared<V4l2PreviewHandle>(std::move(*mapped), m_mapper, input.camera);
        } else {
            // A camera sysfs does not know: listed under Qt's own id, without controls.
            SysfsVideoDevice unknown;
            unknown.nodePath = input.id;
            device.uniqueID = QStringLiteral("qt-") + input.id;
            device.modelID = QStringLiteral("V4L2 Camera (unknown)");
            device.handle = std::make_shared<V4l2PreviewHandle>(std::move(unknown), m_mapper, input.camera);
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
