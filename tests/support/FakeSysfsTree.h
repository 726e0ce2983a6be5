#pragma once

#include "support/FakeV4l2Driver.h"

#include "platform/v4l2/V4l2Ioctl.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A sysfs and /dev tree in a temporary folder, laid out as the kernel lays out USB cameras:
// devices/.../usb1/<port>/<port>:1.<n>/video4linux/videoN, class/video4linux/videoN links,
// driver links into bus/usb/drivers. Video nodes answer through fake V4L2 drivers.
class FakeSysfsTree {
public:
    struct UsbDevice {
        QString port = QStringLiteral("1-1");
        uint16_t vendorId = 0x046d;
        uint16_t productId = 0x0825;
        QString serial;
        QString driver = QStringLiteral("uvcvideo"); // of the video-control interface; empty: none
        uint8_t interfaceNumber = 0;
        std::optional<QByteArray> descriptors; // the `descriptors` file; none: no file
        int configurationValue = 1;
    };

    FakeSysfsTree()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("sys/class/video4linux"));
        QDir(m_dir.path()).mkpath(QStringLiteral("dev"));
    }

    QString sysRoot() const { return m_dir.path() + QStringLiteral("/sys"); }
    QString devRoot() const { return m_dir.path() + QStringLiteral("/dev"); }

    // Adds the USB device; returns its video-control interface folder.
    QString addUsbDevice(const UsbDevice& d)
    {
        const QString device = sysRoot() + QStringLiteral("/devices/pci0000:00/0000:00:14.0/usb1/") + d.port;
        QDir().mkpath(device);
        write(device, "idVendor", QStringLiteral("%1").arg(d.vendorId, 4, 16, QLatin1Char('0')));
        write(device, "idProduct", QStringLiteral("%1").arg(d.productId, 4, 16, QLatin1Char('0')));
        if (!d.serial.isEmpty())
            write(device, "serial", d.serial);
        write(device, "busnum", QStringLiteral("1"));
        write(device, "devnum", QStringLiteral("7"));
        write(device, "bConfigurationValue", QString::number(d.configurationValue));
        if (d.descriptors) {
            QFile file(device + QStringLiteral("/descriptors"));
            file.open(QIODevice::WriteOnly);
            file.write(*d.descriptors);
        }
        const QString interface = device + QStringLiteral("/%1:1.%2").arg(d.port).arg(d.interfaceNumber);
        QDir().mkpath(interface);
        write(interface, "bInterfaceNumber", QStringLiteral("%1").arg(d.interfaceNumber, 2, 16, QLatin1Char('0')));
        setDriver(interface, d.driver);
        return interface;
    }

    // A node without a USB device (a platform or test driver).
    QString addPlatformDevice(const QString& name, const QString& driver)
    {
        const QString device = sysRoot() + QStringLiteral("/devices/platform/") + name;
        QDir().mkpath(device);
        setDriver(device, driver);
        return device;
    }

    void setDriver(const QString& folder, const QString& driver)
    {
        QFile::remove(folder + QStringLiteral("/driver"));
        if (driver.isEmpty())
            return;
        const QString target = sysRoot() + QStringLiteral("/bus/usb/drivers/") + driver;
        QDir().mkpath(target);
        QFile::link(target, folder + QStringLiteral("/driver"));
    }

    // A video node on a parent device; `caps` is what VIDIOC_QUERYCAP reports for it.
    std::shared_ptr<FakeV4l2Driver> addNode(const QString& parent, const QString& name, int index,
                                            uint32_t caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING)
    {
        const QString node = parent + QStringLiteral("/video4linux/") + name;
        QDir().mkpath(node);
        write(node, "index", QString::number(index));
        write(node, "name", QStringLiteral("Fake Camera"));
        QFile::link(parent, node + QStringLiteral("/device"));
        QFile::link(node, sysRoot() + QStringLiteral("/class/video4linux/") + name);
        auto driver = std::make_shared<FakeV4l2Driver>();
        driver->deviceCaps = caps;
        m_nodes[devRoot() + QLatin1Char('/') + name] = driver;
        return driver;
    }

    void removeNode(const QString& name)
    {
        QFile::remove(sysRoot() + QStringLiteral("/class/video4linux/") + name);
        m_nodes.remove(devRoot() + QLatin1Char('/') + name);
    }

    // Opens the fake nodes; a node listed in `refuse` fails with that errno.
    V4l2IoctlOpener opener()
    {
        return [this](const QString& path, int& error) -> std::unique_ptr<V4l2Ioctl> {
            opened.append(path);
            if (refuse.contains(path)) {
                error = refuse.value(path);
                return nullptr;
            }
            if (!m_nodes.contains(path)) {
                error = ENOENT;
                return nullptr;
            }
            error = 0;
            return std::make_unique<FakeV4l2Ioctl>(m_nodes.value(path));
        };
    }

    QStringList opened;
    QMap<QString, int> refuse;

private:
    static void write(const QString& folder, const char* name, const QString& text)
    {
        QFile file(folder + QLatin1Char('/') + QLatin1String(name));
        file.open(QIODevice::WriteOnly);
        file.write(text.toUtf8() + '\n');
    }

    QTemporaryDir m_dir;
    QMap<QString, std::shared_ptr<FakeV4l2Driver>> m_nodes;
};

// The sysfs `descriptors` file of a camera: an 18-byte device descriptor with these IDs and
// one configuration, followed by the configuration block.
inline QByteArray descriptorsFile(uint16_t vendorId, uint16_t productId, const QByteArray& configuration,
                                  uint8_t configurations = 1)
{
    QByteArray device = QByteArray::fromHex("12010002ef020140");
    device.append(char(vendorId & 0xFF)).append(char(vendorId >> 8));
    device.append(char(productId & 0xFF)).append(char(productId >> 8));
    device.append(QByteArray::fromHex("1000010203"));
    device.append(char(configurations));
    return device + configuration;
}

#include <QJsonDocument>
#include <QJsonObject>

// A real webcam's configuration block and facts (tests/data/realcams).
inline QJsonObject realCamera(const QString& file)
{
    QFile json(QStringLiteral(CORVANE_REALCAMS_DIR "/") + file);
    json.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(json.readAll()).object();
}

inline QByteArray realConfiguration(const QString& file)
{
    return QByteArray::fromHex(realCamera(file).value(QStringLiteral("config_descriptor_hex")).toString().toLatin1());
}
