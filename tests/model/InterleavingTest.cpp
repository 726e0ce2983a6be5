#include "ModelTestSupport.h"
#include "support/CameraIoSettle.h"
#include "support/SettingsFixture.h"
#include "support/TestCameras.h"
#include "model/CameraProfileApplier.h"
#include "model/CaptureDevice.h"
#include "model/DevicesManager.h"
#include "settings/CameraProfileAssignments.h"
#include "settings/ProfileManager.h"
#include "settings/WarningCounter.h"
#include "simulator/SimulatedCameraDiscovery.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

using TestCameras::CT;
using TestCameras::PU;
using Fault = SimulatedCamera::Fault;
using std::chrono::milliseconds;

// What the user gets when user, timers and a slow or odd camera interleave: each case is a
// simulated camera that delays, times out or refuses, driven the way the window drives it.
namespace {

constexpr uint8_t kSetCur = 0x01;
constexpr uint8_t kGetCur = 0x81;
constexpr uint8_t kGetDef = 0x87;

using modeltest::requestsTo;
using TimedOutRead = modeltest::ControlCase;

std::shared_ptr<CaptureDevice> probed(const std::shared_ptr<SimulatedCamera>& camera)
{
    return modeltest::opened(camera);
}

// The full test camera, its request `refused` to the property's control stalled once (in the
// probe), probed.
struct Probed {
    std::shared_ptr<SimulatedCamera> camera;
    std::shared_ptr<CaptureDevice> device;
};
Probed probedRefusing(uint8_t refused, const char* property)
{
    auto camera = TestCameras::make(TestCameras::fullModel());
    EXPECT_TRUE(camera);
    if (!camera)
        return {};
    const auto at = TestCameras::address(QString::fromLatin1(property));
    camera->stallRequest(refused, at.unit, at.selector, 1);
    auto device = probed(camera);
    EXPECT_TRUE(device->controller);
    return {camera, device};
}

class ReadTickAfterTimeout : public ::testing::TestWithParam<TimedOutRead> {};

// The three values a camera changes by itself are re-read on every tick. One whose GET_CUR the
// camera lets time out is not asked again: each attempt would hold the user's requests for the
// driver's whole timeout, and make the window say "Camera not responding" after every tick until
// the next answered write cleared it.
TEST_P(ReadTickAfterTimeout, IsNotAskedAgainAndTheCameraStaysResponding)
{
    const TimedOutRead c = GetParam();
    auto camera = TestCameras::make(TestCameras::fullModel());
    ASSERT_TRUE(camera);
    camera->injectFault(Fault::Timeout, kGetCur, c.unit, c.selector, milliseconds(5));
    auto device = probed(camera);
    ASSERT_TRUE(device->controller);

    device->writeValues();
    ASSERT_TRUE(settleCameraIo());
    ASSERT_FALSE(device->notResponding()) << "an answered push clears the probe's timeout";

    for (int tick = 0; tick < 3; ++tick) {
        device->readValues();
        ASSERT_TRUE(settleCameraIo());
        EXPECT_FALSE(device->notResponding()) << "tick " << tick;
    }
    EXPECT_EQ(requestsTo(*camera, kGetCur, c.unit, c.selector), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadTickAfterTimeout,
                         ::testing::Values(TimedOutRead{"exposureTime", CT, 0x04},
                                           TimedOutRead{"whiteBalance", PU, 0x0A},
                                           TimedOutRead{"focusAbsolute", CT, 0x06}),
                         [](const auto& info) { return std::string(info.param.property); });

// The camera's value of a property's control, as the property shows it (pan/tilt: the pan half).
int64_t held(const SimulatedCamera& camera, const char* property)
{
    const auto at = TestCameras::address(QString::fromLatin1(property));
    const int64_t raw = camera.currentValue(at.unit, at.selector).value_or(-1);
    return QLatin1String(property) == QLatin1String("panTiltAbsolute") ? int32_t(raw & 0xFFFFFFFF) / 3600 : raw;
}

int setsTo(const SimulatedCamera& camera, const char* property)
{
    const auto at = TestCameras::address(QString::fromLatin1(property));
    return requestsTo(camera, kSetCur, at.unit, at.selector);
}

struct UnreadApply {
    const char* property;
    const char* settingName; // as refusedSettings names it
    void (*wanted)(DeviceSettings&); // the profile's value: the one an unread cache holds
    bool refuses;                    // the camera stalls the SET_CUR
    int64_t expected;                // what the camera holds afterwards
};

void PrintTo(const UnreadApply& c, std::ostream* os)
{
    *os << c.property << (c.refuses ? " refused" : "");
}

class ApplyOverUnreadValue : public ::testing::TestWithParam<UnreadApply> {};

// The probe could not read the value, so its cache holds a zero the camera never gave. A profile
// asking for that same zero is sent, not skipped as "already set"; and a camera that refuses it
// is reported as not having taken the profile.
TEST_P(ApplyOverUnreadValue, IsSentAndJudgedByTheCamerasAnswer)
{
    const UnreadApply c = GetParam();
    const auto [camera, device] = probedRefusing(kGetCur, c.property);
    ASSERT_TRUE(device && device->controller);
    DeviceController& controller = *device->controller;
    const auto at = TestCameras::address(QString::fromLatin1(c.property));
    // A profile that knows the value, applied over a cache that never held it.
    DeviceSettings target = controller.currentSettings();
    c.wanted(target);
    target.unknown.removeAll(QString::fromLatin1(c.settingName));
    if (c.refuses)
        camera->stallRequest(kSetCur, at.unit, at.selector);

    controller.apply(target);
    ASSERT_TRUE(settleCameraIo());
    EXPECT_EQ(setsTo(*camera, c.property), 1);
    EXPECT_EQ(held(*camera, c.property), c.expected);
    const QStringList refused = CameraProfileApplier::refusedSettings(controller, target);
    EXPECT_EQ(refused.contains(QLatin1String(c.settingName)), c.refuses) << refused.join(u',').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyOverUnreadValue,
    ::testing::Values(UnreadApply{"brightness", "brightness", [](DeviceSettings& s) { s.brightness = 0; }, false, 0},
                      UnreadApply{"brightness", "brightness", [](DeviceSettings& s) { s.brightness = 0; }, true, 100},
                      UnreadApply{"whiteBalanceAuto", "whiteBalanceAuto",
                                  [](DeviceSettings& s) { s.whiteBalanceAuto = false; }, false, 0},
                      UnreadApply{"zoomAbsolute", "zoom", [](DeviceSettings& s) { s.zoom = 0; }, true, 150}),
    [](const auto& info) { return std::string(info.param.property) + (info.param.refuses ? "Refused" : ""); });

struct UnreadDefault {
    const char* property;
    const char* settingName; // "": not offered at all, so not named
    int64_t before;          // what the camera holds, and keeps
};

void PrintTo(const UnreadDefault& c, std::ostream* os)
{
    *os << c.property;
}

class ResetWithoutDefault : public ::testing::TestWithParam<UnreadDefault> {};

// GET_DEF failed in the probe: the default the cache holds (0, "off", manual exposure) is not
// the camera's. Camera Default leaves that control as it is and names it; every other control
// gets its default.
TEST_P(ResetWithoutDefault, LeavesTheControlAndNamesIt)
{
    const UnreadDefault c = GetParam();
    const auto [camera, device] = probedRefusing(kGetDef, c.property);
    ASSERT_TRUE(device && device->controller);
    DeviceController& controller = *device->controller;

    controller.resetToDefaults();
    ASSERT_TRUE(settleCameraIo());
    EXPECT_EQ(setsTo(*camera, c.property), 0);
    EXPECT_EQ(held(*camera, c.property), c.before);
    EXPECT_EQ(held(*camera, "contrast"), 32) << "the others get their defaults";

    const QStringList refused = CameraProfileApplier::refusedSettings(
        controller, CameraProfileApplier::defaultSettings(controller), CameraProfileApplier::Pass::reset);
    if (*c.settingName)
        EXPECT_TRUE(refused.contains(QLatin1String(c.settingName))) << refused.join(u',').toStdString();
    else
        EXPECT_TRUE(refused.isEmpty()) << refused.join(u',').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, ResetWithoutDefault,
                         ::testing::Values(UnreadDefault{"brightness", "brightness", 100},
                                           UnreadDefault{"gain", "gain", 192},
                                           UnreadDefault{"exposureMode", "", 4},
                                           UnreadDefault{"panTiltAbsolute", "pan", 20}),
                         [](const auto& info) { return std::string(info.param.property); });

// Pan and tilt travel together: setting one half sends the other as the camera holds it. A camera
// that gave neither that value nor a default leaves nothing to send along: nothing is sent, rather
// than the other axis swung to 0.
TEST(PanTiltWithoutValueOrDefault, SetsNothing)
{
    auto camera = TestCameras::make(TestCameras::fullModel());
    ASSERT_TRUE(camera);
    const auto at = TestCameras::address(QStringLiteral("panTiltAbsolute"));
    camera->stallRequest(kGetDef, at.unit, at.selector, 1);
    camera->stallRequest(kGetCur, at.unit, at.selector);
    auto device = probed(camera);
    ASSERT_TRUE(device->controller);
    auto panTilt = device->controller->panTiltAbsolute.get();
    ASSERT_TRUE(panTilt->isCapable);

    device->controller->request([panTilt] { panTilt->setValue2(45); });
    ASSERT_TRUE(settleCameraIo());
    EXPECT_EQ(setsTo(*camera, "panTiltAbsolute"), 0);
    EXPECT_EQ(held(*camera, "panTiltAbsolute"), 20);
}

enum class Choice { desk, cameraDefault };
enum class Later { none, userDrag };

struct OutcomeCase {
    const char* name;
    Choice choice;
    const char* withoutDefault; // a property whose GET_DEF fails in the probe, or nullptr
    Later later;                // what the user does right after the pass was asked for
    CameraProfileApplier::Outcome outcome;
    const char* named; // in the warning, or nullptr for none
    int64_t brightness; // what the camera holds in the end
};

void PrintTo(const OutcomeCase& c, std::ostream* os)
{
    *os << c.name;
}

// A camera's own profile, applied while the user is already at work: the outcome is the camera's
// answer to the pass, not what the caches hold by the time the event loop hears of it (a drag
// that came after the pass is no refusal). A Camera Default whose control has no default leaves
// it as it is and names it.
class ProfileOutcome : public SettingsFixture, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(ProfileOutcome, IsJudgedFromThePassesOwnAnswers)
{
    const OutcomeCase c = GetParam();
    auto camera = TestCameras::make(TestCameras::fullModel(QStringLiteral("judged-cam")));
    ASSERT_TRUE(camera);
    if (c.withoutDefault) {
        const auto at = TestCameras::address(QString::fromLatin1(c.withoutDefault));
        camera->stallRequest(kGetDef, at.unit, at.selector, 1);
    }
    ProfileManager profiles(*store);
    CameraProfileAssignments assignments(*store);
    SimulatedCameraDiscovery discovery;
    discovery.plug(camera);
    DevicesManager manager(discovery, makeSettings());
    manager.addObservers();
    CameraProfileApplier applier(manager, profiles, assignments);
    QCoreApplication::processEvents();
    ASSERT_TRUE(settleCameraIo());
    ASSERT_EQ(manager.devices.get().size(), 1);
    CaptureDevice& device = *manager.devices.get().front();
    ASSERT_TRUE(device.controller);
    DeviceController& controller = *device.controller;

    DeviceSettings desk = controller.currentSettings();
    desk.brightness = 200;
    profiles.addProfile(QStringLiteral("desk"), desk);
    assignments.setChoice(QStringLiteral("judged-cam"), c.choice == Choice::desk
                                                            ? CameraProfileChoice::profile(QStringLiteral("desk"))
                                                            : CameraProfileChoice::cameraDefault());
    LoggedMessages warnings("corvane.model.cameraprofile");
    QSignalSpy outcomes(&applier, &CameraProfileApplier::applied);
    applier.apply(device);
    if (c.later == Later::userDrag) {
        auto brightness = controller.brightness.get();
        controller.request([brightness] { brightness->setValue(77); });
    }
    ASSERT_TRUE(settleCameraIo());

    ASSERT_EQ(outcomes.count(), 1);
    EXPECT_EQ(outcomes.at(0).at(1).value<CameraProfileApplier::Outcome>(), c.outcome);
    ASSERT_EQ(warnings.texts().size(), c.named ? 1 : 0) << warnings.texts().join(u'\n').toStdString();
    if (c.named) {
        EXPECT_TRUE(warnings.texts().front().contains(QLatin1String(c.named))) << warnings.texts().front().toStdString();
    }
    EXPECT_EQ(held(*camera, "brightness"), c.brightness);
}

using Outcome = CameraProfileApplier::Outcome;

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileOutcome,
    ::testing::Values(OutcomeCase{"Profile", Choice::desk, nullptr, Later::none, Outcome::applied, nullptr, 200},
                      OutcomeCase{"ProfileThenADrag", Choice::desk, nullptr, Later::userDrag, Outcome::applied, nullptr, 77},
                      OutcomeCase{"DefaultThenADrag", Choice::cameraDefault, nullptr, Later::userDrag, Outcome::applied,
                                  nullptr, 77},
                      OutcomeCase{"DefaultWithoutOne", Choice::cameraDefault, "brightness", Later::none,
                                  Outcome::refused, "brightness", 100}),
    [](const auto& info) { return std::string(info.param.name); });

struct QuitCase {
    const char* name;
    int cameras;
    bool firstHangs;   // the first camera holds its request on the wire past the time quitting gives
    bool applyProfile; // Apply pressed just before quitting, rather than a slider released
};

void PrintTo(const QuitCase& c, std::ostream* os)
{
    *os << c.name;
}

class QuitWithPendingWork : public ::testing::TestWithParam<QuitCase> {};

// The user releases a slider (or presses Apply) and quits at once, while the camera is still
// answering an earlier request: what the user asked for last still reaches every camera, all
// cameras are served at the same time, what was asked runs its completion, and the application
// ends even when a camera never answers (the one that hangs loses what waited behind it).
TEST_P(QuitWithPendingWork, SendsWhatTheUserAskedForLastThenEnds)
{
    const QuitCase c = GetParam();
    struct Camera {
        std::shared_ptr<SimulatedCamera> simulated;
        std::shared_ptr<CaptureDevice> device;
        bool completed = false;
    };
    std::vector<Camera> cameras(c.cameras);
    for (int i = 0; i < c.cameras; ++i) {
        cameras[i].simulated = TestCameras::make(TestCameras::fullModel(QStringLiteral("quit-%1").arg(i)));
        ASSERT_TRUE(cameras[i].simulated);
        cameras[i].device = probed(cameras[i].simulated);
        ASSERT_TRUE(cameras[i].device->controller);
    }
    for (int i = 0; i < c.cameras; ++i) {
        Camera& camera = cameras[i];
        DeviceController& controller = *camera.device->controller;
        // An earlier request still on the wire: a slow one, or one that never comes back in time.
        const bool hangs = c.firstHangs && i == 0;
        camera.simulated->injectFault(hangs ? Fault::Timeout : Fault::Delay, kSetCur, PU, 0x04,
                                      milliseconds(hangs ? 4000 : 200), 1);
        auto gain = controller.gain.get();
        controller.request([gain] { gain->setValue(100); });
        if (c.applyProfile) {
            DeviceSettings wanted = controller.currentSettings();
            wanted.brightness = 80;
            wanted.contrast = 60;
            controller.apply(wanted, [&camera] { camera.completed = true; });
        } else {
            auto brightness = controller.brightness.get();
            controller.request([brightness] { brightness->setValue(80); }, [&camera] { camera.completed = true; });
        }
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return cameras[0].simulated->requestsInFlight() > 0; }, 20000));

    // The application quits as Ctrl+Q makes it: its event loop ends and announces it.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();

    for (int i = 0; i < c.cameras; ++i) {
        const bool lost = c.firstHangs && i == 0;
        const SimulatedCamera& camera = *cameras[i].simulated;
        EXPECT_EQ(held(camera, "brightness"), lost ? 100 : 80) << "camera " << i;
        if (c.applyProfile) {
            EXPECT_EQ(held(camera, "contrast"), lost ? 45 : 60) << "camera " << i;
        }
        EXPECT_EQ(cameras[i].completed, !lost) << "camera " << i;
    }
    EXPECT_EQ(CameraIoThread::outstandingEverywhere(), 0);
    // The request that hung ends on its own; nothing is left running for the next test.
    for (const Camera& camera : cameras)
        EXPECT_TRUE(QTest::qWaitFor([&] { return camera.simulated->requestsInFlight() == 0; }, 20000));
}

INSTANTIATE_TEST_SUITE_P(Cases, QuitWithPendingWork,
                         ::testing::Values(QuitCase{"SliderReleased", 1, false, false},
                                           QuitCase{"ApplyPressed", 1, false, true},
                                           QuitCase{"TwoCameras", 2, false, false},
                                           QuitCase{"OneCameraHangs", 2, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
