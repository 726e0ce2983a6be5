// Runs inside the test guest against a camera that the kernel's own UVC driver has bound: the
// real discovery (Qt Multimedia + sysfs), the handle's USB access, the V4L2 transport, the UVC
// controls and the camera model, checked against the log of every request that reached the
// camera (written by the device-side responder).
//
// Environment: CORVANE_RESPONDER_LOG (the log), CORVANE_MODEL (the camera's model file),
// CORVANE_STALL ("UNIT:SELECTOR" of the control the camera stalls).

#include "UVC/UVCDevice.h"
#include "model/CaptureDevice.h"
#include "model/DeviceController.h"
#include "platform/capture/CaptureSession.h"
#include "platform/capture/GstNodeVideoInput.h"
#include "platform/capture/MultimediaCameraDiscovery.h"
#include "platform/capture/VideoInput.h"
#include "platform/v4l2/V4l2NodeIoctl.h"
#include "platform/v4l2/SysfsCameraMapper.h"
#include "platform/capture/V4l2CaptureDeviceHandle.h"

#include "ResponderLog.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <functional>

namespace {

// The log from `from` on, once it holds what `complete` looks for (the device side logs a
// SET_CUR when its data stage arrives, which may be after the host's call returned).
QList<LoggedRequest> requestsSince(qsizetype from, const std::function<bool(const QList<LoggedRequest>&)>& complete)
{
    QList<LoggedRequest> log;
    waitFor([&] {
        log = requestLog().mid(from);
        return complete(log);
    }, 10000);
    return log;
}

QJsonObject model()
{
    QFile file(qEnvironmentVariable("CORVANE_MODEL"));
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The gadget's fixed topology: camera terminal 1, processing unit 2, on interface 0.
constexpr int kTerminal = 0x0100;
constexpr int kUnit = 0x0200;

// State shared by the tests, which run in order against one camera.
struct Camera {
    std::unique_ptr<MultimediaCameraDiscovery> discovery;
    std::optional<PlatformCaptureDevice> device;
    std::shared_ptr<CaptureDevice> captureDevice;
};
Camera& camera()
{
    static Camera c;
    return c;
}

TEST(KernelCamera, DiscoveryFindsTheCameraBehindItsCaptureNode)
{
    auto& c = camera();
    c.discovery = std::make_unique<MultimediaCameraDiscovery>();
    ASSERT_TRUE(waitFor([&] { return !c.discovery->devices().isEmpty(); }, 20000))
        << "Qt Multimedia listed no camera";
    const auto devices = c.discovery->devices();
    ASSERT_EQ(devices.size(), 1);
    c.device = devices[0];
    const QJsonObject m = model();
    EXPECT_EQ(c.device->modelID, QStringLiteral("UVC Camera VendorID_%1 ProductID_%2")
                                     .arg(m.value(QStringLiteral("vendorId")).toInt())
                                     .arg(m.value(QStringLiteral("productId")).toInt()));
    EXPECT_FALSE(c.device->localizedName.isEmpty());
    EXPECT_TRUE(c.device->uniqueID.startsWith(QLatin1String("usb-"))) << qPrintable(c.device->uniqueID);
    EXPECT_TRUE(c.device->uniqueID.contains(QLatin1String("CORVANE-KERNEL-0001"))) << "the serial is part of it";
    EXPECT_EQ(c.device->backend(), QStringLiteral("v4l2"));
    // The application run after this program selects the camera by this id.
    QFile idFile(QFileInfo(qEnvironmentVariable("CORVANE_RESPONDER_LOG")).absolutePath() + QStringLiteral("/unique-id"));
    if (idFile.open(QIODevice::WriteOnly))
        idFile.write(c.device->uniqueID.toUtf8());

    auto access = c.device->handle->openUsbDevice(uint16_t(m.value(QStringLiteral("vendorId")).toInt()),
                                                  uint16_t(m.value(QStringLiteral("productId")).toInt()));
    ASSERT_TRUE(access) << "the handle reaches the USB device through the V4L2 node";
    std::vector<uint8_t> block;
    EXPECT_EQ(access->configurationDescriptor(0, block), UsbError::Ok);
    EXPECT_GT(block.size(), 9u);
    UsbFindInterfaceRequest videoControl;
    videoControl.bInterfaceClass = 0x0E;
    videoControl.bInterfaceSubClass = 0x01;
    EXPECT_EQ(access->matchingInterfaces(videoControl), std::vector<uint8_t>{0});
}

TEST(KernelCamera, ProbeReachesTheCameraAsUvcRequests)
{
    auto& c = camera();
    ASSERT_TRUE(c.device);
    // Probed at once: this program runs no event loop to take an I/O thread's answers.
    c.captureDevice = CaptureDevice::create(*c.device, CaptureDevice::Requests::atOnce);
    ASSERT_TRUE(c.captureDevice->hasUVCDevice());
    ASSERT_TRUE(c.captureDevice->controller);
    const UVCDeviceProperties& p = c.captureDevice->uvcDevice->properties;

    // What the kernel offers is capable; what it has no V4L2 control for, or what the camera
    // stalls, is not.
    const struct {
        const char* name;
        bool capable;
    } capabilities[] = {
        {"brightness", p.brightness->isCapable},       {"contrast", p.contrast->isCapable},
        {"gain", p.gain->isCapable},                   {"saturation", p.saturation->isCapable},
        {"sharpness", p.sharpness->isCapable},         {"gamma", p.gamma->isCapable},
        {"hue", p.hue->isCapable},                     {"whiteBalance", p.whiteBalance->isCapable},
        {"whiteBalanceAuto", p.whiteBalanceAuto->isCapable}, {"powerLineFrequency", p.powerLineFrequency->isCapable},
        {"backlightCompensation", p.backlightCompensation->isCapable}, {"hueAuto", p.hueAuto->isCapable},
        {"exposureMode", p.exposureMode->isCapable},   {"exposureTime", p.exposureTime->isCapable},
        {"focusAbsolute", p.focusAbsolute->isCapable}, {"focusAuto", p.focusAuto->isCapable},
        {"zoomAbsolute", p.zoomAbsolute->isCapable},   {"panTiltAbsolute", p.panTiltAbsolute->isCapable},
    };
    for (const auto& entry : capabilities)
        EXPECT_TRUE(entry.capable) << entry.name;
    EXPECT_FALSE(p.irisAbsolute->isCapable) << "the camera stalls the iris control";
    EXPECT_FALSE(p.scanningMode->isCapable) << "the driver has no V4L2 control for the scanning mode";
    EXPECT_FALSE(p.rollAbsolute->isCapable) << "the driver has no V4L2 control for roll";
    EXPECT_FALSE(p.contrastAuto->isCapable) << "the gadget cannot announce contrast auto";

    // The ranges are the camera's: the exposure time's from the model; brightness is a signed
    // control, so its negative minimum stays negative.
    EXPECT_EQ(p.exposureTime->minimum, 3);
    EXPECT_EQ(p.exposureTime->maximum, 2047);
    EXPECT_EQ(p.brightness->maximum, 64);
    EXPECT_EQ(p.brightness->minimum, -64);
    EXPECT_EQ(p.zoomAbsolute->current(), 100);

    // Each offered control was read from the camera itself: its current value and its default.
    // The driver reads a control's range and value once and keeps them, so these requests reached
    // the camera when Corvane first asked: the application, which runs on the camera before this
    // program. Everything since the camera was plugged in counts.
    const auto log = requestLog();
    auto reached = [&](int request, int unit, int selector) {
        return std::any_of(log.cbegin(), log.cend(), [&](const LoggedRequest& r) {
            return r.bRequest == request && r.wIndex == unit && r.wValue == selector << 8 && r.result == QLatin1String("ok");
        });
    };
    const struct {
        const char* name;
        int unit, selector;
    } offered[] = {
        {"brightness", kUnit, 0x02}, {"contrast", kUnit, 0x03},  {"gain", kUnit, 0x04},
        {"saturation", kUnit, 0x07}, {"sharpness", kUnit, 0x08}, {"whiteBalance", kUnit, 0x0A},
        {"exposureTime", kTerminal, 0x04}, {"focusAbsolute", kTerminal, 0x06}, {"zoomAbsolute", kTerminal, 0x0B},
        {"panTiltAbsolute", kTerminal, 0x0D},
    };
    for (const auto& o : offered) {
        EXPECT_TRUE(reached(0x81, o.unit, o.selector)) << o.name << ": GET_CUR";
        EXPECT_TRUE(reached(0x87, o.unit, o.selector)) << o.name << ": GET_DEF";
        EXPECT_TRUE(reached(0x82, o.unit, o.selector)) << o.name << ": GET_MIN";
        EXPECT_TRUE(reached(0x83, o.unit, o.selector)) << o.name << ": GET_MAX";
    }
    EXPECT_TRUE(reached(0x84, kTerminal, 0x02)) << "the auto-exposure modes the camera offers";
}

TEST(KernelCamera, ASliderSetOfBrightnessArrivesAsTheCamerasBytes)
{
    auto& c = camera();
    ASSERT_TRUE(c.captureDevice && c.captureDevice->controller);
    const auto before = requestLog().size();
    auto brightness = c.captureDevice->controller->brightness.get();
    brightness->setValue(-5.0f);
    auto isSet = [](const LoggedRequest& r) { return r.bRequest == 0x01 && r.wIndex == kUnit && r.wValue == 0x0200; };
    const auto log = requestsSince(before, [&](const auto& l) { return std::any_of(l.cbegin(), l.cend(), isSet); });
    const auto set = std::find_if(log.cbegin(), log.cend(), isSet);
    ASSERT_NE(set, log.cend()) << "no SET_CUR of brightness reached the camera";
    EXPECT_EQ(set->bmRequestType, 0x21);
    EXPECT_EQ(set->wLength, 2);
    EXPECT_EQ(set->data, QStringLiteral("fbff"));
    EXPECT_EQ(c.captureDevice->uvcDevice->properties.brightness->current(), -5);
}

TEST(KernelCamera, ExposureModeReachesTheCameraBeforeTheExposureTime)
{
    auto& c = camera();
    ASSERT_TRUE(c.captureDevice && c.captureDevice->controller);
    auto& controller = *c.captureDevice->controller;
    const auto before = requestLog().size();
    controller.exposureMode.get()->setValue(BitmapValue::manual);
    controller.exposureTime.get()->setValue(200.0f);
    controller.writeValues(); // the push: every automatic mode ahead of the value it governs

    // The exposure SET_CURs as they reached the camera: the user's two, then the push's two.
    auto exposureSets = [](const QList<LoggedRequest>& log) {
        QList<LoggedRequest> sets;
        for (const auto& r : log) {
            if (r.bRequest == 0x01 && r.wIndex == kTerminal && (r.wValue == 0x0200 || r.wValue == 0x0400))
                sets.append(r);
        }
        return sets;
    };
    const auto sets = exposureSets(requestsSince(before, [&](const auto& l) { return exposureSets(l).size() >= 4; }));
    ASSERT_EQ(sets.size(), 4);
    for (int i = 0; i < 4; i += 2) {
        EXPECT_EQ(sets[i].wValue, 0x0200) << "the exposure mode comes first";
        EXPECT_EQ(sets[i].data, QStringLiteral("01")) << "manual";
        EXPECT_EQ(sets[i + 1].wValue, 0x0400) << "the exposure time after it";
        EXPECT_EQ(sets[i + 1].data, QStringLiteral("c8000000"));
    }
}

TEST(KernelCamera, AStalledControlReadsAsNotCapable)
{
    auto& c = camera();
    ASSERT_TRUE(c.captureDevice && c.captureDevice->hasUVCDevice());
    EXPECT_FALSE(c.captureDevice->uvcDevice->properties.irisAbsolute->isCapable);
    // The driver asked the camera and read its error code after the stall.
    const auto log = requestLog();
    const auto stall = std::find_if(log.cbegin(), log.cend(), [](const LoggedRequest& r) {
        return r.wIndex == kTerminal && r.wValue == 0x0900 && r.result == QLatin1String("stall");
    });
    ASSERT_NE(stall, log.cend());
    EXPECT_TRUE(std::any_of(stall, log.cend(), [](const LoggedRequest& r) {
        return r.bRequest == 0x81 && r.wIndex == 0x0000 && r.wValue == 0x0200;
    })) << "VC_REQUEST_ERROR_CODE_CONTROL after the stall";
}

// Another opener that owns the node's buffer queue, as a program streaming from it does. On the
// emulated USB camera the stream itself is not started: usbip-vudc carries no isochronous
// transfers, and a stream of failing ones can take the emulated controller down. Owning the
// queue is what makes the driver answer EBUSY to everyone else.
class QueueOwner {
public:
    explicit QueueOwner(const QString& node) : m_node(V4l2NodeIoctl::open(node))
    {
        v4l2_requestbuffers request{};
        request.count = 2;
        request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        request.memory = V4L2_MEMORY_MMAP;
        m_owns = m_node && m_node->requestBuffers(request) == 0 && request.count > 0;
    }
    ~QueueOwner()
    {
        if (!m_owns)
            return;
        v4l2_requestbuffers none{};
        none.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        none.memory = V4L2_MEMORY_MMAP;
        m_node->requestBuffers(none);
    }
    bool owns() const { return m_owns; }

private:
    std::unique_ptr<V4l2NodeIoctl> m_node;
    bool m_owns = false;
};

// A video call holds the camera's stream: the preview says the camera is busy, while the user's
// settings still reach the camera.
TEST(KernelCamera, ControlsReachTheCameraWhileAnotherProgramHoldsItsStream)
{
    auto& c = camera();
    ASSERT_TRUE(c.captureDevice && c.captureDevice->controller && c.device);
    const QString node = qEnvironmentVariable("CORVANE_CAPTURE_NODE");
    auto other = std::make_unique<QueueOwner>(node);
    ASSERT_TRUE(other->owns()) << "the other opener could not take the node's buffers";
    EXPECT_EQ(GstNodeVideoInput::probe(node, V4l2NodeIoctl::opener()), VideoInputStatus::Busy);

    CaptureSession session;
    auto input = std::shared_ptr<VideoInput>(c.device->handle->createVideoInput());
    ASSERT_TRUE(input);
    session.addInput(input);
    session.startRunning();
    EXPECT_EQ(session.inputStatus(), VideoInputStatus::Busy);
    EXPECT_TRUE(session.isWaitingForCamera());

    const auto before = requestLog().size();
    c.captureDevice->controller->brightness.get()->setValue(7.0f);
    auto isSet = [](const LoggedRequest& r) {
        return r.bRequest == 0x01 && r.wIndex == kUnit && r.wValue == 0x0200 && !r.data.isEmpty();
    };
    const auto log = requestsSince(before, [&](const auto& l) { return std::any_of(l.cbegin(), l.cend(), isSet); });
    const auto set = std::find_if(log.cbegin(), log.cend(), isSet);
    ASSERT_NE(set, log.cend()) << "the brightness set did not reach the camera";
    EXPECT_EQ(set->data, QStringLiteral("0700"));

    session.stopRunning();
    other.reset();
    EXPECT_EQ(GstNodeVideoInput::probe(node, V4l2NodeIoctl::opener()), VideoInputStatus::Ok) << "free again";
    // Back to the value the checks after this one expect.
    c.captureDevice->controller->brightness.get()->setValue(-5.0f);
    requestsSince(before, [&](const auto& l) {
        return std::any_of(l.cbegin(), l.cend(), [&](const LoggedRequest& r) { return isSet(r) && r.data == QLatin1String("fbff"); });
    });
}

bool writeSysfs(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

TEST(KernelCamera, WithoutADriverTheSameCameraIsReachedWithRawRequests)
{
    auto& c = camera();
    ASSERT_TRUE(c.discovery && c.device);
    const auto& handle = static_cast<const V4l2CaptureDeviceHandle&>(*c.device->handle);
    const QByteArray interfaceName = QFileInfo(handle.device().interfacePath).fileName().toLatin1();
    const QJsonObject m = model();
    const auto vendorId = uint16_t(m.value(QStringLiteral("vendorId")).toInt());
    const auto productId = uint16_t(m.value(QStringLiteral("productId")).toInt());

    ASSERT_TRUE(writeSysfs(QStringLiteral("/sys/bus/usb/drivers/uvcvideo/unbind"), interfaceName));
    EXPECT_TRUE(waitFor([&] { return c.discovery->devices().isEmpty(); }, 20000)) << "the node should be gone";
    {
        auto access = c.device->handle->openUsbDevice(vendorId, productId);
        ASSERT_TRUE(access) << "libusb should reach the camera at its bus address";
        auto interface = access->interface(0);
        ASSERT_TRUE(interface);
        uint8_t value[2] = {};
        UsbDevRequest request{0xA1, 0x81, 0x0200, 0x0200, 2, value, 0};
        ASSERT_EQ(interface.value()->controlRequest(request), UsbError::Ok);
        EXPECT_EQ(value[0], 0xFB);
        EXPECT_EQ(value[1], 0xFF) << "the brightness set through the driver before";
    }

    // The driver takes the camera back (the whole device is probed again, so the UVC driver finds
    // its streaming interface free too); the camera is listed again under the same identity.
    const QByteArray deviceName = handle.device().portPath.toLatin1();
    ASSERT_TRUE(writeSysfs(QStringLiteral("/sys/bus/usb/drivers/usb/unbind"), deviceName));
    ASSERT_TRUE(writeSysfs(QStringLiteral("/sys/bus/usb/drivers/usb/bind"), deviceName));
    EXPECT_TRUE(waitFor([&] { return !c.discovery->devices().isEmpty(); }, 20000)) << "the node should be back";
    if (!c.discovery->devices().isEmpty()) {
        EXPECT_EQ(c.discovery->devices()[0].uniqueID, c.device->uniqueID);
        c.device = c.discovery->devices()[0];
    }
}

TEST(KernelCamera, UnpluggingLeavesTheProgramRunningWithTheCameraGone)
{
    auto& c = camera();
    ASSERT_TRUE(c.discovery && c.device);
    QList<PlatformCaptureDevice> gone;
    QObject context;
    QObject::connect(c.discovery.get(), &CameraDiscovery::deviceDisconnected, &context,
                     [&](const PlatformCaptureDevice& d) { gone.append(d); });

    QFile detach(QStringLiteral("/sys/devices/platform/vhci_hcd.0/detach"));
    ASSERT_TRUE(detach.open(QIODevice::WriteOnly));
    detach.write("0");
    detach.close();

    EXPECT_TRUE(waitFor([&] { return !gone.isEmpty(); }, 20000)) << "no disconnect announced";
    EXPECT_TRUE(c.discovery->devices().isEmpty());
    for (const auto& left : c.discovery->devices())
        ADD_FAILURE() << "still listed: " << qPrintable(left.uniqueID) << " " << qPrintable(left.localizedName);
    if (!gone.isEmpty()) {
        EXPECT_EQ(gone[0].uniqueID, c.device->uniqueID);
    }

    // The controls of the camera that is gone fail quietly.
    ASSERT_TRUE(c.captureDevice && c.captureDevice->hasUVCDevice());
    auto& brightness = *c.captureDevice->uvcDevice->properties.brightness;
    brightness.setCurrent(10);
    EXPECT_EQ(brightness.current(), -5) << "a refused write leaves the cache";
    EXPECT_EQ(brightness.getValue(UVCRequestCodes::getCurrent, 2), 0);
    c.captureDevice->readValues();
    c.captureDevice->writeValues();
    c.captureDevice.reset();
}

// Two cameras with the same vendor, product and serial, plugged in at two ports, each answered
// by its own device side. CORVANE_CAMERAS lists "PORT=LOG" for each: where it is plugged in and
// the log of the requests that reached it.
TEST(TwoCameras, EachCamerasControlsReachItsOwnDevice)
{
    const QStringList cameras = qEnvironmentVariable("CORVANE_CAMERAS").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (cameras.size() != 2)
        GTEST_SKIP() << "CORVANE_CAMERAS names no two cameras";

    MultimediaCameraDiscovery discovery;
    auto uvcCameras = [&] {
        QList<PlatformCaptureDevice> found;
        for (const auto& d : discovery.devices()) {
            if (d.modelID.startsWith(QLatin1String("UVC Camera")))
                found.append(d);
        }
        return found;
    };
    ASSERT_TRUE(waitFor([&] { return uvcCameras().size() >= 2; }, 30000)) << "listed: " << uvcCameras().size();
    const auto devices = uvcCameras();
    ASSERT_EQ(devices.size(), 2);
    EXPECT_EQ(devices[0].modelID, devices[1].modelID);
    EXPECT_NE(devices[0].uniqueID, devices[1].uniqueID);

    // Each camera gets a brightness of its own; the value tells in the logs where it went.
    const int values[] = {11, 22};
    std::vector<std::shared_ptr<CaptureDevice>> opened;
    QStringList logs;
    for (int i = 0; i < 2; ++i) {
        const QString port = cameras[i].section(QLatin1Char('='), 0, 0);
        logs.append(cameras[i].section(QLatin1Char('='), 1));
        const auto device = std::find_if(devices.cbegin(), devices.cend(), [&](const PlatformCaptureDevice& d) {
            return static_cast<const V4l2CaptureDeviceHandle&>(*d.handle).device().portPath == port;
        });
        ASSERT_NE(device, devices.cend()) << "no camera listed at port " << qPrintable(port);
        EXPECT_TRUE(device->uniqueID.startsWith(QStringLiteral("usb-%1-").arg(port))) << qPrintable(device->uniqueID);
        auto captureDevice = CaptureDevice::create(*device, CaptureDevice::Requests::atOnce);
        ASSERT_TRUE(captureDevice && captureDevice->controller) << qPrintable(port);
        captureDevice->controller->brightness.get()->setValue(float(values[i]));
        opened.push_back(std::move(captureDevice));
    }

    auto brightnessSets = [](const QList<LoggedRequest>& log) {
        QStringList data;
        for (const auto& r : log) {
            if (r.bRequest == 0x01 && r.wIndex == kUnit && r.wValue == 0x0200 && !r.data.isEmpty())
                data.append(r.data);
        }
        return data;
    };
    const QString own[] = {QStringLiteral("0b00"), QStringLiteral("1600")};
    for (int i = 0; i < 2; ++i) {
        QStringList sets;
        waitFor([&] {
            sets = brightnessSets(requestLog(logs[i]));
            return !sets.isEmpty();
        }, 10000);
        EXPECT_EQ(sets, QStringList{own[i]}) << "camera " << i << " received " << qPrintable(sets.join(QLatin1Char(' ')));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
