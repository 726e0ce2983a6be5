#pragma once

#include "platform/v4l2/SysfsVideoDevice.h"
#include "platform/v4l2/V4l2Ioctl.h"

#include <QList>
#include <QString>

#include <optional>

// Maps video nodes to the USB devices behind them through sysfs:
// <sys>/class/video4linux/videoN -> device (the USB interface the driver holds) -> its parent,
// the USB device with idVendor, idProduct, serial and the raw `descriptors`. The roots of sysfs
// and of the device nodes can be moved, so tests run over a fake tree.
class SysfsCameraMapper {
public:
    explicit SysfsCameraMapper(QString sysRoot = QStringLiteral("/sys"), QString devRoot = QStringLiteral("/dev"),
                               V4l2IoctlOpener opener = {});

    // The node behind a camera framework id such as "/dev/video0" (only its name is used, so the
    // id may name the node under the real /dev); none when sysfs has no such video node.
    std::optional<SysfsVideoDevice> map(const QString& nodePath) const;

    // Every capture node, in node-number order. Other nodes (the UVC metadata node, output and
    // codec nodes) are no cameras.
    QList<SysfsVideoDevice> captureDevices() const;

    // The driver bound to the device's video-control interface now (empty when none); it may
    // have changed since the node was mapped.
    QString currentDriver(const SysfsVideoDevice& device) const;

    const QString& sysRoot() const { return m_sysRoot; }
    const QString& devRoot() const { return m_devRoot; }
    const V4l2IoctlOpener& opener() const { return m_opener; }

private:
    bool isCaptureNode(const QString& nodePath, const QString& sysfsPath, QString& card) const;

    QString m_sysRoot;
    QString m_devRoot;
    V4l2IoctlOpener m_opener;
};
