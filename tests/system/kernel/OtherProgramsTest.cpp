// Runs inside the test guest against an emulated UVC camera that the kernel's driver has bound:
// Corvane beside other programs using the same camera. Another program's change shows at once,
// through the driver's control events, with no read tick; another program's stream start (which
// makes this camera reset its controls, see the responder's --reset-on-commit) gets the camera's
// own profile back. Each is timed over ten runs against the responder's log, whose lines carry
// CLOCK_MONOTONIC times; the figures go to $CORVANE_TIMINGS.
//
// Environment: CORVANE_CAPTURE_NODE (the camera's capture node), CORVANE_RESPONDER_LOG (its
// responder's log), CORVANE_TIMINGS (a file the measured times are appended to).

#include "ResponderLog.h"

#include "model/CaptureDevice.h"
#include "model/DevicesManager.h"
#include "model/StreamStartRestorer.h"
#include "platform/capture/MultimediaCameraDiscovery.h"
#include "platform/capture/V4l2CaptureDeviceHandle.h"
#include "platform/v4l2/NodeOpenWatcher.h"
#include "settings/CameraProfileAssignments.h"
#include "settings/ProfileManager.h"
#include "settings/UserSettings.h"
#include "support/FakeLoginItemService.h"
#include "support/TestStores.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QProcess>
#include <QSignalSpy>

#include <time.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int kRuns = 10;
// Brightness of the processing unit (entity 2, selector 2, interface 0) in the responder's log.
constexpr int kBrightnessIndex = 0x0200;
constexpr int kBrightnessValue = 0x0200;

double now()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The 2-byte little-endian payload of a brightness, as the log shows it.
QString brightnessBytes(int value)
{
    const auto raw = uint16_t(int16_t(value));
    return QStringLiteral("%1%2").arg(raw & 0xFF, 2, 16, QLatin1Char('0')).arg(raw >> 8, 2, 16, QLatin1Char('0'));
}

bool isBrightnessSet(const LoggedRequest& r, int value)
{
    return r.bmRequestType == 0x21 && r.bRequest == 0x01 && r.wIndex == kBrightnessIndex && r.wValue == kBrightnessValue
        && r.result == QLatin1String("ok") && r.data == brightnessBytes(value);
}

// The first line at or after `from` holding `text` ("EVENT reset ..."), with its time.
double eventTime(qsizetype from, const QString& text)
{
    QFile file(qEnvironmentVariable("CORVANE_RESPONDER_LOG"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    qsizetype requests = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("REQ "))
            ++requests;
        else if (requests >= from && line.startsWith("EVENT ") && line.contains(text.toLatin1()))
            return line.mid(line.lastIndexOf("t=") + 2).toDouble();
    }
    return -1;
}

void report(const char* what, std::vector<double> milliseconds)
{
    std::sort(milliseconds.begin(), milliseconds.end());
    const double median = milliseconds.empty() ? 0
        : (milliseconds[(milliseconds.size() - 1) / 2] + milliseconds[milliseconds.size() / 2]) / 2;
    const double worst = milliseconds.empty() ? 0 : milliseconds.back();
    QStringList all;
    for (double m : milliseconds)
        all << QString::number(m, 'f', 1);
    const QString line = QStringLiteral("%1: %2 runs, median %3 ms, worst %4 ms (%5)\n")
                             .arg(QLatin1String(what))
                             .arg(milliseconds.size())
                             .arg(median, 0, 'f', 1)
                             .arg(worst, 0, 'f', 1)
                             .arg(all.join(QLatin1Char(' ')));
    std::printf("%s", qPrintable(line));
    QFile out(qEnvironmentVariable("CORVANE_TIMINGS"));
    if (out.open(QIODevice::Append))
        out.write(line.toUtf8());
}

// The camera on the capture node under test, as the real discovery lists it.
std::optional<PlatformCaptureDevice> cameraOnNode(MultimediaCameraDiscovery& discovery)
{
    const QString node = qEnvironmentVariable("CORVANE_CAPTURE_NODE");
    std::optional<PlatformCaptureDevice> found;
    waitFor([&] {
        for (const auto& d : discovery.devices()) {
            const auto* handle = dynamic_cast<const V4l2CaptureDeviceHandle*>(d.handle.get());
            if (handle && handle->device().nodePath == node)
                found = d;
        }
        return found.has_value();
    }, 30000);
    return found;
}

// Runs `v4l2-ctl ARGS` on the node as another program; ended by the caller.
std::unique_ptr<QProcess> otherProgram(const QStringList& arguments)
{
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->setStandardOutputFile(QProcess::nullDevice());
    p->start(QStringLiteral("v4l2-ctl"), QStringList{QStringLiteral("-d"), qEnvironmentVariable("CORVANE_CAPTURE_NODE")} + arguments);
    return p;
}

// Another program sets brightness; the model shows it (announced with the camera's value) while
// no read tick runs. Timed from the SET_CUR reaching the camera to the announcement.
TEST(OtherPrograms, AChangeByAnotherProgramShowsAtOnce)
{
    MultimediaCameraDiscovery discovery;
    const auto platformDevice = cameraOnNode(discovery);
    ASSERT_TRUE(platformDevice) << "no camera listed on " << qPrintable(qEnvironmentVariable("CORVANE_CAPTURE_NODE"));
    auto device = CaptureDevice::create(*platformDevice);
    ASSERT_TRUE(waitFor([&] { return !device->isProbing(); }, 60000));
    ASSERT_TRUE(device->controller);
    ASSERT_TRUE(device->changeFollower) << "the V4L2 transport offers control events";
    ASSERT_TRUE(waitFor([&] { return device->changeFollower->isFollowing(); }, 20000));

    std::vector<double> latencies;
    for (int run = 0; run < kRuns; ++run) {
        const int value = -50 + run * 11;
        double shownAt = -1;
        const auto connection = QObject::connect(device->controller.get(), &DeviceController::objectWillChange,
                                                 device->controller.get(), [&] {
                                                     if (shownAt < 0 && device->controller->brightness.get()->value() == float(value))
                                                         shownAt = now();
                                                 });
        const qsizetype from = requestLog().size();
        auto program = otherProgram({QStringLiteral("--set-ctrl"), QStringLiteral("brightness=%1").arg(value)});
        const bool shown = waitFor([&] { return shownAt >= 0; }, 10000);
        program->waitForFinished(10000);
        QObject::disconnect(connection);
        ASSERT_TRUE(shown) << "run " << run << ": brightness " << value << " was not shown";
        LoggedRequest set;
        ASSERT_TRUE(waitFor([&] {
            const auto log = requestLog().mid(from);
            const auto it = std::find_if(log.begin(), log.end(), [&](const LoggedRequest& r) { return isBrightnessSet(r, value); });
            if (it != log.end())
                set = *it;
            return it != log.end();
        }, 5000)) << "run " << run << ": the camera never received brightness " << value;
        latencies.push_back((shownAt - set.time) * 1000.0);
    }
    report("another program's change shown (SET_CUR at the camera -> model announced)", latencies);
}

// The camera's own profile sets brightness 40. Another program starts a stream: the camera resets
// itself at the commit, and the profile's brightness is written back. Timed from the reset to the
// write-back, as the camera logged them.
TEST(OtherPrograms, AStreamStartOfAnotherProgramGetsTheProfileBack)
{
    constexpr int kProfileBrightness = 40;
    // What the watcher saw goes to the log, to tell a missed open from a missed stream start.
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.v4l2.nodewatch.debug=true"));
    TestStores stores;
    FakeLoginItemService loginItems;
    UserSettings settings(stores.store(), loginItems);
    ProfileManager profiles(stores.store());
    CameraProfileAssignments assignments(stores.store());
    MultimediaCameraDiscovery discovery;
    ASSERT_TRUE(cameraOnNode(discovery));
    DevicesManager manager(discovery, settings);
    manager.addObservers();
    StreamStartRestorer restorer(manager, profiles, assignments);

    std::shared_ptr<CaptureDevice> device;
    ASSERT_TRUE(waitFor([&] {
        for (const auto& d : manager.devices.get()) {
            const auto* handle = dynamic_cast<const V4l2CaptureDeviceHandle*>(d->avDevice->handle.get());
            if (handle && handle->device().nodePath == qEnvironmentVariable("CORVANE_CAPTURE_NODE") && !d->isProbing())
                device = d;
        }
        return device != nullptr;
    }, 60000));
    ASSERT_TRUE(device->controller);
    DeviceSettings chosen = device->controller->currentSettings();
    chosen.brightness = kProfileBrightness;
    profiles.addProfile(QStringLiteral("call"), chosen);
    ASSERT_TRUE(assignments.setChoice(device->avDevice->uniqueID, CameraProfileChoice::profile(QStringLiteral("call"))));
    QSignalSpy restored(&restorer, &StreamStartRestorer::restored);

    std::vector<double> latencies;
    for (int run = 0; run < kRuns; ++run) {
        const qsizetype from = requestLog().size();
        const int restoresBefore = int(restored.size());
        // Our stream never delivers a frame (the emulated controller carries no isochronous
        // transfers); it only has to start.
        auto program = otherProgram({QStringLiteral("--stream-mmap"), QStringLiteral("--stream-count=1")});
        double resetAt = -1;
        LoggedRequest writeBack;
        const bool back = waitFor([&] {
            resetAt = eventTime(from, QStringLiteral("reset"));
            if (resetAt < 0)
                return false;
            for (const auto& r : requestLog().mid(from)) {
                if (r.time >= resetAt && isBrightnessSet(r, kProfileBrightness)) {
                    writeBack = r;
                    return restored.size() > restoresBefore;
                }
            }
            return false;
        }, 15000);
        if (!back) {
            const auto* handle = dynamic_cast<const V4l2CaptureDeviceHandle*>(device->avDevice->handle.get());
            for (const QString& file : NodeOpenWatcher::streamingInterfaceFiles(handle->device().usbDevicePath)) {
                QFile f(file);
                f.open(QIODevice::ReadOnly);
                std::printf("%s: %s\n", qPrintable(file), f.readAll().trimmed().constData());
            }
            std::printf("usb device %s\n", qPrintable(handle->device().usbDevicePath));
        }
        program->kill();
        program->waitForFinished(10000);
        ASSERT_GE(resetAt, 0) << "run " << run << ": the camera never saw the stream committed";
        ASSERT_TRUE(back) << "run " << run << ": the profile's brightness was not written back after the reset";
        latencies.push_back((writeBack.time - resetAt) * 1000.0);
        // The next run starts once the stream is over and the other program gone.
        waitFor([] { return false; }, 500);
    }
    const QList<QVariant> last = restored.last();
    EXPECT_TRUE(last.at(1).toStringList().contains(QStringLiteral("brightness")));
    report("profile back after another program's stream start (camera's reset -> brightness written back)", latencies);
}

} // namespace
