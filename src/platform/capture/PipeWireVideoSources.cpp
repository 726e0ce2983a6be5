#include "platform/capture/PipeWireVideoSources.h"

#include "platform/capture/LibPipeWireVideoSources.h"

#include <QFileInfo>

namespace {
// Two names of one capture node compare equal: a udev link (/dev/v4l/by-id/...) and the node.
QString canonical(const QString& path)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? path : resolved;
}

// The capture node an object streams from, by the names PipeWire's V4L2 plugin gives it:
// api.v4l2.path on the device and each of its nodes, object.path "v4l2:<path>" on the device.
QString v4l2PathOf(const QMap<QString, QString>& properties)
{
    const QString api = properties.value(QStringLiteral("device.api"));
    if (!api.isEmpty() && api != QLatin1String("v4l2"))
        return {};
    if (const QString path = properties.value(QStringLiteral("api.v4l2.path")); !path.isEmpty())
        return path;
    const QString objectPath = properties.value(QStringLiteral("object.path"));
    if (objectPath.startsWith(QLatin1String("v4l2:")))
        return objectPath.mid(5);
    return {};
}

// Without either, pipewiresrc would be told no target and take the default camera.
QByteArray targetObjectOf(const PipeWireVideoSources::Object& node)
{
    const QString serial = node.properties.value(QStringLiteral("object.serial"));
    return (serial.isEmpty() ? node.properties.value(QStringLiteral("node.name")) : serial).toUtf8();
}
} // namespace

std::optional<PipeWireVideoSources::Target> PipeWireVideoSources::targetFor(const Listing& listing, const QString& devicePath)
{
    if (devicePath.isEmpty())
        return std::nullopt;
    const QString wanted = canonical(devicePath);
    const Object* best = nullptr;
    int bestPriority = 0;
    for (const Object& node : listing.nodes) {
        if (node.properties.value(QStringLiteral("media.class")) != QLatin1String("Video/Source"))
            continue;
        QString path = v4l2PathOf(node.properties);
        if (path.isEmpty()) {
            bool known = false;
            const uint32_t deviceId = node.properties.value(QStringLiteral("device.id")).toUInt(&known);
            for (const Object& device : listing.devices) {
                if (known && device.id == deviceId)
                    path = v4l2PathOf(device.properties);
            }
        }
        if (path.isEmpty() || (path != devicePath && canonical(path) != wanted) || targetObjectOf(node).isEmpty())
            continue;
        const int priority = node.properties.value(QStringLiteral("priority.session")).toInt();
        if (!best || priority > bestPriority || (priority == bestPriority && node.id < best->id)) {
            best = &node;
            bestPriority = priority;
        }
    }
    if (!best)
        return std::nullopt;
    return Target{best->id, targetObjectOf(*best)};
}

std::shared_ptr<PipeWireVideoSources> PipeWireVideoSources::session()
{
    static const auto sources = std::make_shared<LibPipeWireVideoSources>();
    return sources;
}
