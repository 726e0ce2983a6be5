#include "support/FakeSysfsTree.h"

#include "platform/capture/GstNodeVideoInput.h"
#include "platform/capture/MultimediaCameraDiscovery.h"
#include "platform/capture/SysfsCameraDiscovery.h"
#include "platform/capture/V4l2CaptureDeviceHandle.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QVideoSink>
#include <QTimer>


namespace {

using Input = MultimediaCameraDiscovery::Input;

// Records what a discovery announces.
struct Announcements {
    explicit Announcements(CameraDiscovery* discovery)
    {
        QObject::connect(discovery, &CameraDiscovery::deviceConnected, &context,
                         [this](const PlatformCaptureDevice& d) { connected.append(d); });
        QObject::connect(discovery, &CameraDiscovery::deviceDisconnected, &context,
                         [this](const PlatformCaptureDevice& d) { disconnected.append(d); });
    }
    QObject context;
    QList<PlatformCaptureDevice> connected;
    QList<PlatformCaptureDevice> disconnected;
};

class MultimediaCameraDiscoveryTest : public ::testing::Test {
protected:
    MultimediaCameraDiscoveryTest()
    {
        for (const char* port : {"1-1", "1-2"}) {
            FakeSysfsTree::UsbDevice d;
            d.port = QLatin1String(port);
            d.descriptors = descriptorsFile(d.vendorId, d.productId, realConfiguration(QStringLiteral("logitech_c270.json")));
            const QString interface = tree.addUsbDevice(d);
            const int node = d.port == QLatin1String("1-1") ? 0 : 2;
            tree.addNode(interface, QStringLiteral("video%1").arg(node), 0);
            tree.addNode(interface, QStringLiteral("video%1").arg(node + 1), 1, V4L2_CAP_META_CAPTURE);
        }
    }

    std::unique_ptr<MultimediaCameraDiscovery> discovery()
    {
        return std::make_unique<MultimediaCameraDiscovery>(
            SysfsCameraMapper(tree.sysRoot(), tree.devRoot(), tree.opener()), [this] { return inputs; });
    }

    static QString nodeOf(const PlatformCaptureDevice& device)
    {
        return static_cast<const V4l2CaptureDeviceHandle&>(*device.handle).device().nodeName;
    }

    FakeSysfsTree tree;
    QList<Input> inputs{{QStringLiteral("/dev/video0"), QStringLiteral("C270 HD WEBCAM"), {}},
                        {QStringLiteral("/dev/video2"), QStringLiteral("C270 HD WEBCAM"), {}}};
};

TEST_F(MultimediaCameraDiscoveryTest, ListsEachCameraWithItsNameIdsAndHandle)
{
    inputs.append({QStringLiteral("/dev/video1"), QStringLiteral("metadata node listed by mistake"), {}});
    auto d = discovery();
    const auto devices = d->devices();
    ASSERT_EQ(devices.size(), 2);
    for (const auto& device : devices) {
        EXPECT_EQ(device.localizedName, QStringLiteral("C270 HD WEBCAM"));
        EXPECT_EQ(device.modelID, QStringLiteral("UVC Camera VendorID_1133 ProductID_2085"));
        EXPECT_EQ(device.backend(), QStringLiteral("v4l2"));
        EXPECT_TRUE(device.handle->openUsbDevice(0x046d, 0x0825));
    }
    EXPECT_NE(devices[0].uniqueID, devices[1].uniqueID);
    EXPECT_EQ(nodeOf(devices[0]), QStringLiteral("video0"));
}

TEST_F(MultimediaCameraDiscoveryTest, AnInputSysfsDoesNotKnowIsListedWithoutControls)
{
    inputs = {{QStringLiteral("/dev/video9"), QStringLiteral("Virtual"), {}}};
    auto d = discovery();
    ASSERT_EQ(d->devices().size(), 1);
    EXPECT_EQ(d->devices()[0].uniqueID, QStringLiteral("qt-/dev/video9"));
    EXPECT_FALSE(d->devices()[0].handle->openUsbDevice(0x046d, 0x0825));
}

// Qt's GStreamer backend numbers its cameras ("0", "1", ...) and describes each by the driver's
// card name, which sysfs keeps as the node's name.
TEST_F(MultimediaCameraDiscoveryTest, NumberedInputsAreMatchedToCaptureNodesByName)
{
    inputs = {{QStringLiteral("0"), QStringLiteral("Fake Camera"), {}},
              {QStringLiteral("1"), QStringLiteral("Fake Camera"), {}},
              {QStringLiteral("2"), QStringLiteral("Another Camera"), {}}};
    auto d = discovery();
    const auto devices = d->devices();
    ASSERT_EQ(devices.size(), 2) << "a numbered camera without a node of its name is one going away";
    EXPECT_EQ(nodeOf(devices[0]), QStringLiteral("video0")) << "identical cameras are taken in node order";
    EXPECT_EQ(nodeOf(devices[1]), QStringLiteral("video2")) << "metadata nodes are never taken";
    EXPECT_NE(devices[0].uniqueID, devices[1].uniqueID);
    EXPECT_TRUE(devices[1].handle->openUsbDevice(0x046d, 0x0825));

    // Qt still lists both while the second's node is already gone: only the first remains.
    tree.removeNode(QStringLiteral("video2"));
    tree.removeNode(QStringLiteral("video3"));
    Announcements seen(d.get());
    d->refresh();
    ASSERT_EQ(seen.disconnected.size(), 1);
    EXPECT_EQ(seen.disconnected[0].uniqueID, devices[1].uniqueID);
    EXPECT_TRUE(seen.connected.isEmpty());
    EXPECT_EQ(d->devices().size(), 1);
}

// Two identical cameras: Qt numbers them in an order of its own, so the preview must not go
// through Qt's numbering. Each listed camera's picture comes from the node of its own USB port.
TEST_F(MultimediaCameraDiscoveryTest, EachIdenticalCamerasPreviewReadsItsOwnCaptureNode)
{
    inputs = {{QStringLiteral("1"), QStringLiteral("Fake Camera"), {}}, {QStringLiteral("0"), QStringLiteral("Fake Camera"), {}}};
    auto d = discovery();
    const auto devices = d->devices();
    ASSERT_EQ(devices.size(), 2);

    QMap<QString, QString> nodeOfPort;
    for (const auto& device : devices) {
        const auto& handle = static_cast<const V4l2CaptureDeviceHandle&>(*device.handle);
        const std::unique_ptr<VideoInput> input = device.handle->createVideoInput();
        const auto* nodeInput = dynamic_cast<const GstNodeVideoInput*>(input.get());
        ASSERT_NE(nodeInput, nullptr) << "a camera with a node streams from that node";
        EXPECT_EQ(nodeInput->nodePath(), handle.device().nodePath);
        EXPECT_TRUE(device.uniqueID.contains(handle.device().portPath)) << qPrintable(device.uniqueID);
        nodeOfPort[handle.device().portPath] = nodeInput->nodePath();
    }
    EXPECT_EQ(nodeOfPort.value(QStringLiteral("1-1")), tree.devRoot() + QStringLiteral("/video0"));
    EXPECT_EQ(nodeOfPort.value(QStringLiteral("1-2")), tree.devRoot() + QStringLiteral("/video2"));

    // And each input asks its own node: one camera held by another program, the other not
    // permitted, each says its own reason.
    tree.refuse[tree.devRoot() + QStringLiteral("/video0")] = EACCES;
    tree.refuse[tree.devRoot() + QStringLiteral("/video2")] = EBUSY;
    QVideoSink sink;
    for (const auto& device : devices) {
        const auto& handle = static_cast<const V4l2CaptureDeviceHandle&>(*device.handle);
        const std::unique_ptr<VideoInput> input = device.handle->createVideoInput();
        EXPECT_FALSE(input->start(&sink));
        EXPECT_EQ(input->status(), handle.device().portPath == QLatin1String("1-1") ? VideoInputStatus::NoPermission
                                                                                     : VideoInputStatus::Busy);
    }
}

// corvanectl lists the cameras from sysfs alone, without Qt Multimedia: it must find the same
// cameras under the same names and ids as the window, or a profile kept for a camera there
// would be another camera's here. Its handles reach the same USB device and feed no preview.
TEST_F(MultimediaCameraDiscoveryTest, SysfsAloneListsTheSameCamerasAsTheCameraFramework)
{
    // As Qt's GStreamer backend lists them: numbered, described by the driver's card name.
    inputs = {{QStringLiteral("1"), QStringLiteral("Fake Camera"), {}}, {QStringLiteral("0"), QStringLiteral("Fake Camera"), {}}};
    const auto framework = discovery()->devices();
    const auto sysfs = SysfsCameraDiscovery(SysfsCameraMapper(tree.sysRoot(), tree.devRoot(), tree.opener())).devices();
    ASSERT_EQ(framework.size(), 2);
    ASSERT_EQ(sysfs.size(), framework.size());
    for (qsizetype i = 0; i < sysfs.size(); ++i) {
        EXPECT_EQ(sysfs[i].localizedName, framework[i].localizedName);
        EXPECT_EQ(sysfs[i].uniqueID, framework[i].uniqueID);
        EXPECT_EQ(sysfs[i].modelID, framework[i].modelID);
        EXPECT_EQ(sysfs[i], framework[i]);
        EXPECT_EQ(nodeOf(sysfs[i]), nodeOf(framework[i]));
        EXPECT_TRUE(sysfs[i].handle->openUsbDevice(0x046d, 0x0825));
        EXPECT_EQ(sysfs[i].handle->createVideoInput(), nullptr);
    }
}

// vivid names its nodes "vivid-000-vid-cap", "vivid-001-vid-cap"; Qt describes both by their
// card name, "vivid".
TEST(MultimediaCameraDiscoveryCards, NumberedInputsAreMatchedByTheCardNameWhereTheNodeNameDiffers)
{
    FakeSysfsTree tree;
    for (int i = 0; i < 2; ++i) {
        const QString parent = tree.addPlatformDevice(QStringLiteral("vivid.%1").arg(i), QStringLiteral("vivid"));
        auto driver = tree.addNode(parent, QStringLiteral("video%1").arg(i * 4), 0);
        driver->card = "vivid";
        QFile name(tree.sysRoot() + QStringLiteral("/class/video4linux/video%1/name").arg(i * 4));
        ASSERT_TRUE(name.open(QIODevice::WriteOnly));
        name.write(QStringLiteral("vivid-00%1-vid-cap\n").arg(i).toUtf8());
    }
    QList<Input> inputs{{QStringLiteral("0"), QStringLiteral("vivid"), {}}, {QStringLiteral("1"), QStringLiteral("vivid"), {}}};
    MultimediaCameraDiscovery d(SysfsCameraMapper(tree.sysRoot(), tree.devRoot(), tree.opener()), [&] { return inputs; });

    const auto devices = d.devices();
    ASSERT_EQ(devices.size(), 2);
    QStringList nodes;
    for (const auto& device : devices)
        nodes.append(static_cast<const V4l2CaptureDeviceHandle&>(*device.handle).device().nodeName);
    nodes.sort();
    EXPECT_EQ(nodes, (QStringList{QStringLiteral("video0"), QStringLiteral("video4")}));
    EXPECT_NE(devices[0].uniqueID, devices[1].uniqueID);
}

// With PipeWire serving the cameras and GStreamer's PipeWire element installed, Qt lists
// PipeWire's camera nodes, described by the session manager: "<card> (V4L2)", colons made spaces.
TEST(MultimediaCameraDiscoveryCards, CamerasListedThroughPipeWireAreMatchedToTheirNodes)
{
    FakeSysfsTree tree;
    const QString first = tree.addUsbDevice({});
    tree.addNode(first, QStringLiteral("video0"), 0)->card = "Integrated Camera: Integrated C";
    FakeSysfsTree::UsbDevice other;
    other.port = QStringLiteral("1-2");
    tree.addNode(tree.addUsbDevice(other), QStringLiteral("video2"), 0)->card = "HD Pro Webcam C920";
    QList<Input> inputs{{QStringLiteral("0"), QStringLiteral("HD Pro Webcam C920 (V4L2)"), {}},
                        {QStringLiteral("1"), QStringLiteral("Integrated Camera  Integrated C (V4L2)"), {}},
                        // Not a camera of this machine's: another program's PipeWire stream.
                        {QStringLiteral("2"), QStringLiteral("gst-launch-1.0"), {}}};
    MultimediaCameraDiscovery d(SysfsCameraMapper(tree.sysRoot(), tree.devRoot(), tree.opener()), [&] { return inputs; });

    const auto devices = d.devices();
    ASSERT_EQ(devices.size(), 2);
    EXPECT_EQ(static_cast<const V4l2CaptureDeviceHandle&>(*devices[0].handle).device().nodeName, QStringLiteral("video2"));
    EXPECT_EQ(static_cast<const V4l2CaptureDeviceHandle&>(*devices[1].handle).device().nodeName, QStringLiteral("video0"));
}

// As the kernel lays vivid out when loaded for two devices: one platform device, vivid.0,
// holding both capture nodes, each numbered 0 within its own capture device. Both are listed,
// each under its own id.
TEST(MultimediaCameraDiscoveryCards, TwoCaptureDevicesUnderOnePlatformDeviceAreBothListed)
{
    FakeSysfsTree tree;
    const QString parent = tree.addPlatformDevice(QStringLiteral("vivid.0"), QStringLiteral("vivid"));
    for (int i = 0; i < 2; ++i) {
        auto driver = tree.addNode(parent, QStringLiteral("video%1").arg(i * 4), 0);
        driver->card = "vivid";
    }
    QList<Input> inputs{{QStringLiteral("0"), QStringLiteral("vivid"), {}}, {QStringLiteral("1"), QStringLiteral("vivid"), {}}};
    MultimediaCameraDiscovery d(SysfsCameraMapper(tree.sysRoot(), tree.devRoot(), tree.opener()), [&] { return inputs; });

    const auto devices = d.devices();
    ASSERT_EQ(devices.size(), 2);
    QStringList ids{devices[0].uniqueID, devices[1].uniqueID};
    ids.sort();
    EXPECT_EQ(ids.join(QLatin1Char(' ')).toStdString(), "v4l2-vivid.0-video0 v4l2-vivid.0-video4");
}

TEST_F(MultimediaCameraDiscoveryTest, ChangesOfTheListBecomeConnectAndDisconnectEvents)
{
    auto d = discovery();
    const auto initial = d->devices();
    Announcements seen(d.get());
    auto& connected = seen.connected;
    auto& disconnected = seen.disconnected;

    d->refresh(); // nothing changed
    EXPECT_EQ(connected.count(), 0);
    EXPECT_EQ(disconnected.count(), 0);

    inputs.removeFirst(); // the first camera unplugged
    d->refresh();
    ASSERT_EQ(disconnected.count(), 1);
    EXPECT_EQ(disconnected[0].uniqueID, initial[0].uniqueID);
    EXPECT_EQ(connected.count(), 0);
    ASSERT_EQ(d->devices().size(), 1);
    EXPECT_EQ(d->devices()[0].uniqueID, initial[1].uniqueID);

    inputs.append({QStringLiteral("/dev/video0"), QStringLiteral("C270 HD WEBCAM"), {}}); // and back
    d->refresh();
    ASSERT_EQ(connected.count(), 1);
    EXPECT_EQ(connected[0].uniqueID, initial[0].uniqueID);
    ASSERT_EQ(d->devices().size(), 2);
    EXPECT_EQ(d->devices()[1].uniqueID, initial[0].uniqueID) << "a camera plugged in goes to the end";
}

TEST_F(MultimediaCameraDiscoveryTest, ACameraBackOnAnotherNodeBetweenTwoListingsIsReplaced)
{
    auto d = discovery();
    const auto before = d->devices();
    Announcements seen(d.get());
    auto& connected = seen.connected;
    auto& disconnected = seen.disconnected;

    // The first camera was unplugged and plugged in again at the same port; it came back as video4.
    tree.removeNode(QStringLiteral("video0"));
    tree.removeNode(QStringLiteral("video1"));
    tree.addNode(QFileInfo(tree.sysRoot() + QStringLiteral("/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1.0")).filePath(),
                 QStringLiteral("video4"), 0);
    inputs[0].id = QStringLiteral("/dev/video4");
    d->refresh();

    ASSERT_EQ(disconnected.count(), 1);
    ASSERT_EQ(connected.count(), 1);
    const auto back = connected[0];
    EXPECT_EQ(back.uniqueID, before[0].uniqueID);
    EXPECT_EQ(nodeOf(back), QStringLiteral("video4"));
}

TEST_F(MultimediaCameraDiscoveryTest, ANodeLeavingTheDeviceFolderTakesANewListing)
{
    for (const char* node : {"video0", "video1", "video2", "video3"}) {
        QFile file(tree.devRoot() + QLatin1Char('/') + QLatin1String(node));
        file.open(QIODevice::WriteOnly);
    }
    auto d = discovery();
    Announcements seen(d.get());

    // Another file in the folder (a terminal opened) takes no new listing...
    inputs.removeFirst();
    QFile(tree.devRoot() + QStringLiteral("/pts0")).open(QIODevice::WriteOnly);
    QEventLoop pause;
    QTimer::singleShot(1000, &pause, &QEventLoop::quit);
    pause.exec();
    EXPECT_TRUE(seen.disconnected.isEmpty());

    // ...the camera's nodes going away does, without waiting for the camera framework's signal.
    QFile::remove(tree.devRoot() + QStringLiteral("/video0"));
    QFile::remove(tree.devRoot() + QStringLiteral("/video1"));
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(d.get(), &CameraDiscovery::deviceDisconnected, &loop, &QEventLoop::quit);
    limit.start(10000);
    if (seen.disconnected.isEmpty())
        loop.exec();
    ASSERT_EQ(seen.disconnected.size(), 1);
    EXPECT_EQ(d->devices().size(), 1);
}

TEST(MultimediaCameraDiscovery, WithoutCamerasListsNothing)
{
    // This machine has no camera: Qt Multimedia lists none, and nothing fails.
    MultimediaCameraDiscovery discovery;
    EXPECT_TRUE(discovery.devices().isEmpty());
    Announcements seen(&discovery);
    discovery.refresh();
    EXPECT_TRUE(seen.connected.isEmpty());
    EXPECT_TRUE(seen.disconnected.isEmpty());
}

} // namespace
