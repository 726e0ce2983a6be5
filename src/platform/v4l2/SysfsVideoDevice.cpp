#include "platform/v4l2/SysfsVideoDevice.h"

#include <QFileInfo>

QString SysfsVideoDevice::uniqueID() const
{
    if (isUsb) {
        QString id = QStringLiteral("usb-%1-%2:%3")
                         .arg(portPath)
                         .arg(vendorId, 4, 16, QLatin1Char('0'))
                         .arg(productId, 4, 16, QLatin1Char('0'));
        if (!serial.isEmpty())
            id += QLatin1Char('-') + serial;
        // A USB camera with several capture nodes (for example a second sensor) tells them apart
        // by the node's index within the device; the first keeps the plain id. Profiles and the
        // remembered camera refer to these ids, so their form stays as it is.
        if (nodeIndex != 0)
            id += QStringLiteral("-%1").arg(nodeIndex);
        return id;
    }
    // Any other device may carry several capture devices of its own under one parent, each
    // numbering its nodes from 0 (vivid loaded for two devices puts both under one platform
    // device): the node's name tells them apart. There is no port to follow such a device by,
    // and its nodes are numbered in the order the driver creates them.
    if (parentPath.isEmpty())
        return QStringLiteral("v4l2-") + nodeName;
    return QStringLiteral("v4l2-%1-%2").arg(QFileInfo(parentPath).fileName(), nodeName);
}

QString SysfsVideoDevice::modelID() const
{
    if (isUvc())
        return QStringLiteral("UVC Camera VendorID_%1 ProductID_%2").arg(vendorId).arg(productId);
    return QStringLiteral("V4L2 Camera (%1)").arg(driver.isEmpty() ? QStringLiteral("no driver") : driver);
}
