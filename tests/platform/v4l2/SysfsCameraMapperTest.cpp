#include "support/FakeSysfsTree.h"

#include "platform/v4l2/SysfsCameraMapper.h"
#include "platform/capture/V4l2CaptureDeviceHandle.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

const QString kC270 = QStringLiteral("logitech_c270.json");

class SysfsCameraMapperTest : public ::testing::Test {
protected:
    SysfsCameraMapper mapper() { return SysfsCameraMapper(tree.sysRoot(), tree.devRoot(), tree.opener()); }

    FakeSysfsTree::UsbDevice c270(const QString& port = QStringLiteral("1-1"), const QString& serial = {})
    {
        FakeSysfsTree::UsbDevice d;
        d.port = port;
        d.serial = serial;
        d.descriptors = descriptorsFile(0x046d, 0x0825, realConfiguration(kC270));
        return d;
    }

    // A camera as the UVC driver presents it: the capture node and, after it, the metadata node.
    std::shared_ptr<FakeV4l2Driver> addUvcCamera(const FakeSysfsTree::UsbDevice& d, int captureNode)
    {
        const QString interface = tree.addUsbDevice(d);
        auto capture = tree.addNode(interface, QStringLiteral("video%1").arg(captureNode), 0);
        tree.addNode(interface, QStringLiteral("video%1").arg(captureNode + 1), 1,
                     V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING);
        return capture;
    }

    static std::unique_ptr<UsbDeviceAccess> open(const SysfsVideoDevice& device, const SysfsCameraMapper& mapper)
    {
        return V4l2CaptureDeviceHandle(device, mapper).openUsbDevice(device.vendorId, device.productId);
    }

    FakeSysfsTree tree;
};

TEST_F(SysfsCameraMapperTest, MapsACaptureNodeToItsUsbCamera)
{
    addUvcCamera(c270(QStringLiteral("1-1.2"), QStringLiteral("A1B2C3")), 0);
    const auto device = mapper().map(QStringLiteral("/dev/video0"));
    ASSERT_TRUE(device);
    EXPECT_TRUE(device->isCapture);
    EXPECT_TRUE(device->isUvc());
    EXPECT_EQ(device->nodePath, tree.devRoot() + QStringLiteral("/video0"));
    EXPECT_EQ(device->portPath, QStringLiteral("1-1.2"));
    EXPECT_EQ(device->vendorId, 0x046d);
    EXPECT_EQ(device->productId, 0x0825);
    EXPECT_EQ(device->serial, QStringLiteral("A1B2C3"));
    EXPECT_EQ(device->interfaceNumber, 0);
    EXPECT_EQ(device->modelID(), QStringLiteral("UVC Camera VendorID_1133 ProductID_2085"));
    EXPECT_FALSE(mapper().map(QStringLiteral("/dev/video7")));
    EXPECT_FALSE(mapper().map(QStringLiteral("/dev/null")));
}

TEST_F(SysfsCameraMapperTest, OnlyCaptureNodesAreCameras)
{
    addUvcCamera(c270(QStringLiteral("1-1")), 0);
    addUvcCamera(c270(QStringLiteral("1-2")), 2);
    const auto cameras = mapper().captureDevices();
    ASSERT_EQ(cameras.size(), 2);
    EXPECT_EQ(cameras[0].nodeName, QStringLiteral("video0"));
    EXPECT_EQ(cameras[1].nodeName, QStringLiteral("video2"));
    const auto metadata = mapper().map(QStringLiteral("/dev/video1"));
    ASSERT_TRUE(metadata);
    EXPECT_FALSE(metadata->isCapture);
}

TEST_F(SysfsCameraMapperTest, ANodeThatCannotBeOpenedIsJudgedByItsIndex)
{
    addUvcCamera(c270(), 0);
    tree.refuse[tree.devRoot() + QStringLiteral("/video0")] = EACCES;
    tree.refuse[tree.devRoot() + QStringLiteral("/video1")] = EACCES;
    EXPECT_TRUE(mapper().map(QStringLiteral("/dev/video0"))->isCapture);
    EXPECT_FALSE(mapper().map(QStringLiteral("/dev/video1"))->isCapture);
}

TEST_F(SysfsCameraMapperTest, IdenticalCamerasAtDifferentPortsEachReachTheirOwnDevice)
{
    auto first = addUvcCamera(c270(QStringLiteral("1-1.2")), 0);
    auto second = addUvcCamera(c270(QStringLiteral("1-1.3")), 2);
    first->add(V4L2_CID_BRIGHTNESS, {V4L2_CTRL_TYPE_INTEGER, -64, 64, 1, 0, 0, 11, {}});
    second->add(V4L2_CID_BRIGHTNESS, {V4L2_CTRL_TYPE_INTEGER, -64, 64, 1, 0, 0, 22, {}});

    const auto m = mapper();
    const auto cameras = m.captureDevices();
    ASSERT_EQ(cameras.size(), 2);
    EXPECT_NE(cameras[0].uniqueID(), cameras[1].uniqueID());
    EXPECT_EQ(cameras[0].modelID(), cameras[1].modelID());

    for (int i = 0; i < 2; ++i) {
        auto access = open(cameras[i], m);
        ASSERT_TRUE(access);
        auto interface = access->interface(0);
        ASSERT_TRUE(interface);
        uint8_t value[2] = {};
        UsbDevRequest request{0xA1, 0x81, 0x0200, 0x0200, 2, value, 0}; // brightness, unit 2
        ASSERT_EQ(interface.value()->controlRequest(request), UsbError::Ok);
        EXPECT_EQ(value[0], i == 0 ? 11 : 22);
    }
}

TEST_F(SysfsCameraMapperTest, UniqueIdFollowsTheCameraNotTheNode)
{
    struct Camera {
        QString port, serial;
        uint16_t productId;
        int node;
    };
    auto idOf = [](const Camera& c) {
        FakeSysfsTree tree;
        FakeSysfsTree::UsbDevice d;
        d.port = c.port;
        d.serial = c.serial;
        d.productId = c.productId;
        tree.addNode(tree.addUsbDevice(d), QStringLiteral("video%1").arg(c.node), 0);
        return SysfsCameraMapper(tree.sysRoot(), tree.devRoot(), tree.opener())
            .map(QStringLiteral("/dev/video%1").arg(c.node))
            ->uniqueID();
    };
    const Camera base{QStringLiteral("1-1.2"), QStringLiteral("SN1"), 0x0825, 0};
    EXPECT_EQ(idOf(base), idOf(base)) << "another launch";
    EXPECT_EQ(idOf(base), idOf({base.port, base.serial, base.productId, 4})) << "plugged in again, another node";
    EXPECT_NE(idOf(base), idOf({QStringLiteral("1-1.3"), base.serial, base.productId, 0})) << "another port";
    EXPECT_NE(idOf(base), idOf({base.port, QStringLiteral("SN2"), base.productId, 0})) << "another camera there";
    EXPECT_NE(idOf(base), idOf({base.port, base.serial, 0x0826, 0})) << "another model there";
    EXPECT_NE(idOf(base), idOf({base.port, QString(), base.productId, 0})) << "the serial counts where present";
}

// The ids of every capture node in a tree, as the cameras are listed. USB cameras' ids are
// pinned to their stored form: profiles and the remembered camera refer to them.
TEST(SysfsCameraMapperIds, EveryCaptureNodeHasItsOwnId)
{
    struct Node {
        QString parent; // "usb:<port>[:<serial>]" or the platform device's name
        QString node;
        int index;
    };
    const struct {
        const char* what;
        QList<Node> nodes;
        QStringList ids;
    } cases[] = {
        {"a USB camera with a serial",
         {{QStringLiteral("usb:1-1.2:SN1"), QStringLiteral("video0"), 0}},
         {QStringLiteral("usb-1-1.2-046d:0825-SN1")}},
        {"two identical USB cameras without serials",
         {{QStringLiteral("usb:1-1"), QStringLiteral("video0"), 0}, {QStringLiteral("usb:1-2"), QStringLiteral("video2"), 0}},
         {QStringLiteral("usb-1-1-046d:0825"), QStringLiteral("usb-1-2-046d:0825")}},
        {"a USB camera with a second sensor",
         {{QStringLiteral("usb:2-1:X"), QStringLiteral("video0"), 0}, {QStringLiteral("usb:2-1:X"), QStringLiteral("video2"), 2}},
         {QStringLiteral("usb-2-1-046d:0825-X"), QStringLiteral("usb-2-1-046d:0825-X-2")}},
        {"one platform device holding two capture devices, each numbering its nodes from 0",
         {{QStringLiteral("vivid.0"), QStringLiteral("video0"), 0}, {QStringLiteral("vivid.0"), QStringLiteral("video4"), 0}},
         {QStringLiteral("v4l2-vivid.0-video0"), QStringLiteral("v4l2-vivid.0-video4")}},
        {"one platform device with two capture nodes of one capture device",
         {{QStringLiteral("soc-camera"), QStringLiteral("video1"), 0}, {QStringLiteral("soc-camera"), QStringLiteral("video2"), 1}},
         {QStringLiteral("v4l2-soc-camera-video1"), QStringLiteral("v4l2-soc-camera-video2")}},
        {"a USB camera next to a platform device",
         {{QStringLiteral("usb:1-1:SN1"), QStringLiteral("video0"), 0}, {QStringLiteral("vivid.0"), QStringLiteral("video2"), 0}},
         {QStringLiteral("usb-1-1-046d:0825-SN1"), QStringLiteral("v4l2-vivid.0-video2")}},
    };
    for (const auto& c : cases) {
        FakeSysfsTree tree;
        QMap<QString, QString> parents;
        for (const Node& n : c.nodes) {
            if (!parents.contains(n.parent)) {
                if (n.parent.startsWith(QLatin1String("usb:"))) {
                    const QStringList parts = n.parent.split(QLatin1Char(':'));
                    FakeSysfsTree::UsbDevice d;
                    d.port = parts.value(1);
                    d.serial = parts.value(2);
                    parents[n.parent] = tree.addUsbDevice(d);
                } else {
                    parents[n.parent] = tree.addPlatformDevice(n.parent, QStringLiteral("vivid"));
                }
            }
            tree.addNode(parents[n.parent], n.node, n.index);
        }
        QStringList ids;
        for (const auto& camera : SysfsCameraMapper(tree.sysRoot(), tree.devRoot(), tree.opener()).captureDevices())
            ids.append(camera.uniqueID());
        EXPECT_EQ(ids.join(QLatin1Char(' ')).toStdString(), c.ids.join(QLatin1Char(' ')).toStdString()) << c.what;
    }
}

TEST_F(SysfsCameraMapperTest, NonUvcNodesAreListedWithoutControls)
{
    FakeSysfsTree::UsbDevice gspca = c270();
    gspca.driver = QStringLiteral("gspca_zc3xx");
    tree.addNode(tree.addUsbDevice(gspca), QStringLiteral("video0"), 0);
    tree.addNode(tree.addPlatformDevice(QStringLiteral("vivid.0"), QStringLiteral("vivid")), QStringLiteral("video1"), 0);

    const QRegularExpression uvcForm(QStringLiteral("VendorID_\\d+ ProductID_\\d+"));
    const auto m = mapper();
    const auto cameras = m.captureDevices();
    ASSERT_EQ(cameras.size(), 2);
    for (const auto& camera : cameras) {
        EXPECT_FALSE(camera.isUvc()) << qPrintable(camera.nodeName);
        EXPECT_FALSE(uvcForm.match(camera.modelID()).hasMatch()) << qPrintable(camera.modelID());
        EXPECT_FALSE(open(camera, m)) << qPrintable(camera.nodeName);
    }
    EXPECT_NE(cameras[0].uniqueID(), cameras[1].uniqueID());
    EXPECT_FALSE(cameras[1].isUsb);
}

TEST_F(SysfsCameraMapperTest, MissingOrBrokenDescriptorsLeaveTheCameraWithoutUsbAccess)
{
    const QByteArray configuration = realConfiguration(kC270);
    QByteArray cutConfiguration = descriptorsFile(0x046d, 0x0825, configuration);
    cutConfiguration.chop(1);
    QByteArray hugeTotal = descriptorsFile(0x046d, 0x0825, configuration);
    hugeTotal[18 + 2] = char(0xFF);
    hugeTotal[18 + 3] = char(0xFF);
    QByteArray noConfigurations = descriptorsFile(0x046d, 0x0825, configuration, 0);
    const struct {
        const char* what;
        std::optional<QByteArray> file;
    } cases[] = {
        {"no descriptors file", std::nullopt},
        {"empty file", QByteArray()},
        {"half a device descriptor", QByteArray::fromHex("1201000200")},
        {"device descriptor only", descriptorsFile(0x046d, 0x0825, QByteArray())},
        {"configuration cut short", cutConfiguration},
        {"wTotalLength beyond the file", hugeTotal},
        {"no configuration counted", noConfigurations},
    };
    for (const auto& c : cases) {
        FakeSysfsTree caseTree;
        FakeSysfsTree::UsbDevice d = c270();
        d.descriptors = c.file;
        caseTree.addNode(caseTree.addUsbDevice(d), QStringLiteral("video0"), 0);
        const SysfsCameraMapper m(caseTree.sysRoot(), caseTree.devRoot(), caseTree.opener());
        const auto device = m.map(QStringLiteral("/dev/video0"));
        ASSERT_TRUE(device) << c.what;
        EXPECT_TRUE(device->isUvc()) << c.what;
        EXPECT_FALSE(open(*device, m)) << c.what;
    }
}

TEST_F(SysfsCameraMapperTest, HandleReachesOnlyItsOwnDeviceWhileTheUvcDriverHoldsIt)
{
    const QString interface = tree.addUsbDevice(c270());
    tree.addNode(interface, QStringLiteral("video0"), 0);
    const auto m = mapper();
    const auto device = *m.map(QStringLiteral("/dev/video0"));
    V4l2CaptureDeviceHandle handle(device, m);
    EXPECT_EQ(handle.backend(), QStringLiteral("v4l2"));
    EXPECT_FALSE(handle.openUsbDevice(0x046d, 0x0826)) << "other IDs name another device";
    EXPECT_TRUE(handle.openUsbDevice(0x046d, 0x0825));

    tree.setDriver(interface, QStringLiteral("usbfs"));
    EXPECT_FALSE(handle.openUsbDevice(0x046d, 0x0825)) << "another driver took the interface";
    // Without a driver the device is opened raw at its bus address; this machine has no such
    // device, so the answer is none (the real-kernel test opens a real one).
    tree.setDriver(interface, QString());
    EXPECT_FALSE(handle.openUsbDevice(0x046d, 0x0825));
}

TEST_F(SysfsCameraMapperTest, DeviceAccessOpensTheNodeOnlyForTheVideoControlInterface)
{
    addUvcCamera(c270(), 0);
    const auto m = mapper();
    auto access = open(*m.map(QStringLiteral("/dev/video0")), m);
    ASSERT_TRUE(access);
    tree.opened.clear();
    auto streaming = access->interface(1);
    ASSERT_FALSE(streaming);
    EXPECT_EQ(streaming.error(), UsbError::NotSupported);
    EXPECT_TRUE(tree.opened.isEmpty());

    tree.refuse[tree.devRoot() + QStringLiteral("/video0")] = EACCES;
    auto refused = access->interface(0);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), UsbError::Access);
    tree.refuse.clear();
    tree.removeNode(QStringLiteral("video0"));
    auto gone = access->interface(0);
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error(), UsbError::NoDevice);
}

} // namespace
