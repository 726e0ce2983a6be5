#include "platform/v4l2/SysfsCameraMapper.h"

#include "foundation/FolderEntries.h"
#include "platform/v4l2/V4l2NodeIoctl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {
// sysfs attributes are small text files; a missing one reads as empty.
QString readAttribute(const QString& folder, const char* name)
{
    QFile file(folder + QLatin1Char('/') + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(4096)).trimmed();
}

bool hasAttribute(const QString& folder, const char* name)
{
    return QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(name));
}

std::vector<uint8_t> readBinary(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Descriptor sets of cameras are a few kilobytes; the cap keeps a broken file harmless.
    const QByteArray bytes = file.read(1 << 20);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

QString driverName(const QString& folder)
{
    const QFileInfo link(folder + QStringLiteral("/driver"));
    if (!link.exists())
        return {};
    return QFileInfo(link.canonicalFilePath()).fileName();
}

int nodeNumber(const QString& name)
{
    bool ok = false;
    const int n = name.mid(5).toInt(&ok); // "videoN"
    return ok ? n : -1;
}
} // namespace

SysfsCameraMapper::SysfsCameraMapper(QString sysRoot, QString devRoot, V4l2IoctlOpener opener)
    : m_sysRoot(std::move(sysRoot)), m_devRoot(std::move(devRoot)),
      m_opener(opener ? std::move(opener) : V4l2NodeIoctl::opener())
{
}

bool SysfsCameraMapper::isCaptureNode(const QString& nodePath, const QString& sysfsPath, QString& card) const
{
    int error = 0;
    if (auto ioctl = m_opener(nodePath, error)) {
        v4l2_capability caps{};
        if (ioctl->queryCapabilities(caps) == 0) {
            card = QString::fromUtf8(reinterpret_cast<const char*>(caps.card), qstrnlen(reinterpret_cast<const char*>(caps.card), sizeof caps.card));
            const uint32_t nodeCaps = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
            return nodeCaps & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE);
        }
    }
    // A node this user may not open: the UVC driver numbers the capture node of a device 0
    // and its metadata node 1, so the index decides.
    return readAttribute(sysfsPath, "index") == QLatin1String("0");
}

std::optional<SysfsVideoDevice> SysfsCameraMapper::map(const QString& nodePath) const
{
    const QString name = QFileInfo(nodePath).fileName();
    if (!name.startsWith(QLatin1String("video")) || nodeNumber(name) < 0)
        return std::nullopt;
    const QFileInfo classEntry(m_sysRoot + QStringLiteral("/class/video4linux/") + name);
    if (!classEntry.exists())
        return std::nullopt;

    SysfsVideoDevice device;
    device.nodeName = name;
    device.nodePath = m_devRoot + QLatin1Char('/') + name;
    device.sysfsPath = classEntry.canonicalFilePath();
    device.nodeIndex = readAttribute(device.sysfsPath, "index").toInt();
    device.name = readAttribute(device.sysfsPath, "name");
    device.isCapture = isCaptureNode(device.nodePath, device.sysfsPath, device.card);

    const QFileInfo parentLink(device.sysfsPath + QStringLiteral("/device"));
    device.parentPath = parentLink.exists() ? parentLink.canonicalFilePath() : QString();
    device.driver = device.parentPath.isEmpty() ? QString() : driverName(device.parentPath);

    // The node hangs on the USB interface its driver holds; the USB device is the interface's
    // parent folder (the one with idVendor).
    if (!device.parentPath.isEmpty() && hasAttribute(device.parentPath, "bInterfaceNumber")) {
        const QString usbPath = QFileInfo(device.parentPath).absolutePath();
        if (hasAttribute(usbPath, "idVendor")) {
            bool vendorOk = false, productOk = false, numberOk = false;
            const uint vendor = readAttribute(usbPath, "idVendor").toUInt(&vendorOk, 16);
            const uint product = readAttribute(usbPath, "idProduct").toUInt(&productOk, 16);
            const uint number = readAttribute(device.parentPath, "bInterfaceNumber").toUInt(&numberOk, 16);
            if (vendorOk && productOk && numberOk && vendor <= 0xFFFF && product <= 0xFFFF && number <= 0xFF) {
                device.isUsb = true;
                device.usbDevicePath = usbPath;
                device.interfacePath = device.parentPath;
                device.portPath = QFileInfo(usbPath).fileName();
                device.vendorId = static_cast<uint16_t>(vendor);
                device.productId = static_cast<uint16_t>(product);
                device.serial = readAttribute(usbPath, "serial");
                device.busNumber = readAttribute(usbPath, "busnum").toInt();
                device.deviceAddress = readAttribute(usbPath, "devnum").toInt();
                device.interfaceNumber = static_cast<uint8_t>(number);
                device.activeConfiguration = readAttribute(usbPath, "bConfigurationValue").toInt();
                device.descriptors = readBinary(usbPath + QStringLiteral("/descriptors"));
            }
        }
    }
    return device;
}

QList<SysfsVideoDevice> SysfsCameraMapper::captureDevices() const
{
    QStringList names = folderEntries(QDir(m_sysRoot + QStringLiteral("/class/video4linux")), u"video", {},
                                      QDir::Dirs | QDir::System | QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return nodeNumber(a) < nodeNumber(b); });
    QList<SysfsVideoDevice> devices;
    for (const QString& name : names) {
        if (auto device = map(name); device && device->isCapture)
            devices.append(std::move(*device));
    }
    return devices;
}

QString SysfsCameraMapper::currentDriver(const SysfsVideoDevice& device) const
{
    return device.interfacePath.isEmpty() ? QString() : driverName(device.interfacePath);
}
