#include "platform/v4l2/SysfsVideoDevice.h"

#include <QFileInfo>

QString SysfsVideoDevice::uniqueID() const
{
    QString id;
    if (isUsb) {
        id = QStringLiteral("usb-%1-%2:%3")
                 .arg(portPath)
                 .arg(vendorId, 4, 16, QLatin1Char('0'))
                 .arg(productId, 4, 16, QLatin1Char('0'));
        if (!serial.isEmpty())
            id += QLatin1Char('-') + serial;
    } else {
        id = QStringLiteral("v4l2-") + (parentPath.isEmpty() ? nodeName : QFileInfo(parentPath).fileName());
    }
    // A device with several capture nodes (for example a second sensor) tells them apart by
    // the node's index within the device; the first keeps the plain id.
    if (nodeIndex != 0)
        id += QStringLiteral("-%1").arg(nodeIndex);
    return id;
}

QString SysfsVideoDevice::modelID() const
{
    if (isUvc())
        return QStringLiteral("UVC Camera VendorID_%1 ProductID_%2").arg(vendorId).arg(productId);
    return QStringLiteral("V4L2 Camera (%1)").arg(driver.isEmpty() ? QStringLiteral("no driver") : driver);
}
