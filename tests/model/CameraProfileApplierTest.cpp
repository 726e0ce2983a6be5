#include "support/CameraIoSettle.h"
#include "support/SettingsFixture.h"
#include "support/TestCameras.h"
#include "model/CameraProfileApplier.h"
#include "model/DevicesManager.h"
#include "platform/desktop/SystemSleepWatcher.h"
#include "settings/CameraProfileAssignments.h"
#include "settings/ProfileManager.h"
#include "settings/WarningCounter.h"
#include "simulator/SimulatedCameraDiscovery.h"
#include "support/ChildProgram.h"
#include "support/PrivateBusDaemon.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QSignalSpy>
#include <QTest>
#include <QStandardPaths>

#include <functional>
#include <memory>
#include <optional>

namespace {

constexpr const char* kCategory = "corvane.model.cameraprofile";
constexpr uint8_t kSetCur = 0x01;

// When the camera's own profile is meant to reach it.
enum class Trigger {
    start,  // attached before the application starts
    appear, // plugged in while it runs
    resume, // attached all along; the system wakes from sleep, the camera having lost its values
};

enum class Choice { deskProfile, cameraDefault, deletedProfile, none };

enum class Fault {
    none,
    refusesBrightness, // the camera stalls SET_CUR of brightness
    goneMidApply,      // the camera leaves the bus after the first SET_CUR of the pass
};

struct Case {
    const char* name;
    Trigger trigger;
    Choice choice;
    Fault fault;
    bool selected; // the camera served is the selected one (else the other camera is selected)
    int brightnessAfter;
    int warnings;
    std::optional<CameraProfileApplier::Outcome> outcome; // none: nothing to apply, no report
};

std::ostream& operator<<(std::ostream& os, const Case& c)
{
    return os << c.name;
}

// Brightness: 100 on the camera, 128 its default; the "desk" profile holds 200.
constexpr int kBrightness = 100;
constexpr int kDesk = 200;
constexpr int kDefault = 128;

class CameraProfileApplierTest : public SettingsFixture, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        served = TestCameras::make(TestCameras::fullModel(QStringLiteral("served-cam")));
        other = TestCameras::make(TestCameras::fullModel(QStringLiteral("other-cam")));
        ASSERT_TRUE(served && other);
        profiles = std::make_unique<ProfileManager>(*store);
        assignments = std::make_unique<CameraProfileAssignments>(*store);
    }

    int brightnessOf(const SimulatedCamera& camera) const
    {
        const auto at = TestCameras::address(QStringLiteral("brightness"));
        return static_cast<int>(camera.currentValue(at.unit, at.selector).value_or(-1));
    }

    // The served camera's settings with brightness 200, saved as "desk".
    void saveDeskProfile()
    {
        auto probe = CaptureDevice::create(served->platformDevice());
        ASSERT_TRUE(settleCameraIo());
        ASSERT_TRUE(probe->controller);
        DeviceSettings settings = probe->controller->currentSettings();
        settings.brightness = kDesk;
        profiles->addProfile(QStringLiteral("desk"), settings);
        served->clearLog();
    }

    void choose(Choice choice)
    {
        const QString id = QStringLiteral("served-cam");
        switch (choice) {
        case Choice::deskProfile:
            assignments->setChoice(id, CameraProfileChoice::profile(QStringLiteral("desk")));
            break;
        case Choice::cameraDefault:
            assignments->setChoice(id, CameraProfileChoice::cameraDefault());
            break;
        case Choice::deletedProfile:
            assignments->setChoice(id, CameraProfileChoice::profile(QStringLiteral("desk")));
            profiles->deleteProfile(*profiles->profileNamed(QStringLiteral("desk")));
            break;
        case Choice::none:
            break;
        }
    }

    void injectFault(Fault fault)
    {
        const auto at = TestCameras::address(QStringLiteral("brightness"));
        if (fault == Fault::refusesBrightness)
            served->stallRequest(kSetCur, at.unit, at.selector);
        // The pass first reads the fifteen controls (pan/tilt in one request), then sends the
        // exposure mode (always) and brightness (the one value that differs). The count starts
        // once the camera's probe is done, which comes before the pass.
        if (fault == Fault::goneMidApply)
            afterProbe([this] { served->stallAllRequestsAfter(15 + 1); });
    }

    // Runs `then` when the served camera's probe ends, before anything else is asked of it.
    void afterProbe(std::function<void()> then)
    {
        const auto device = listed(QStringLiteral("served-cam"));
        ASSERT_TRUE(device);
        if (!device->isProbing()) {
            then();
            return;
        }
        // The I/O thread announces the probe's end before the controller is there, and the
        // applier's pass waits for the controller.
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = QObject::connect(device->io.get(), &ObservableObject::objectWillChange, device->io.get(),
                                 [once, then = std::move(then)] {
                                     QObject::disconnect(*once);
                                     then();
                                 });
    }

    // The applier serves from the event loop, through the cameras' I/O threads.
    static void settle()
    {
        QCoreApplication::processEvents();
        EXPECT_TRUE(settleCameraIo());
    }

    std::shared_ptr<CaptureDevice> listed(const QString& uniqueID) const
    {
        for (const auto& device : manager->devices.get()) {
            if (device->avDevice->uniqueID == uniqueID)
                return device;
        }
        return nullptr;
    }

    std::shared_ptr<SimulatedCamera> served;
    std::shared_ptr<SimulatedCamera> other;
    SimulatedCameraDiscovery discovery;
    std::unique_ptr<ProfileManager> profiles;
    std::unique_ptr<CameraProfileAssignments> assignments;
    std::unique_ptr<DevicesManager> manager;
    std::unique_ptr<CameraProfileApplier> applier;
};

TEST_P(CameraProfileApplierTest, ServesTheCameraAndOnlyIt)
{
    const Case& c = GetParam();
    saveDeskProfile();
    choose(c.choice);

    PrivateBusDaemon bus;
    const QString dbusSend = QStandardPaths::findExecutable(QStringLiteral("dbus-send"));
    if (c.trigger == Trigger::resume && (bus.address().isEmpty() || dbusSend.isEmpty()))
        GTEST_SKIP() << "dbus-daemon and dbus-send are needed for a stand-in logind";

    discovery.plug(other);
    if (c.trigger != Trigger::appear)
        discovery.plug(served);
    const QString selectedID = c.selected ? QStringLiteral("served-cam") : QStringLiteral("other-cam");
    makeSettings().lastSelectedDevice.set(selectedID);
    manager = std::make_unique<DevicesManager>(discovery, *settings);
    manager->addObservers();

    // Connections by name live for the process; each case has its own.
    const QString systemConnection = QStringLiteral("system-") + QString::fromLatin1(c.name);
    std::unique_ptr<SystemSleepWatcher> sleepWatcher;
    if (c.trigger == Trigger::resume) {
        // Applied once at start; then the camera sleeps and forgets its values.
        applier = std::make_unique<CameraProfileApplier>(*manager, *profiles, *assignments);
        settle();
        ASSERT_EQ(brightnessOf(*served), kDesk);
        const auto at = TestCameras::address(QStringLiteral("brightness"));
        served->setCurrentValue(at.unit, at.selector, kBrightness);

        sleepWatcher = std::make_unique<SystemSleepWatcher>(QDBusConnection::connectToBus(bus.address(), systemConnection));
        ASSERT_TRUE(sleepWatcher->isWatching());
        QObject::connect(sleepWatcher.get(), &SystemSleepWatcher::resumed, applier.get(),
                         &CameraProfileApplier::applyToAll);
    }

    WarningCounter warnings(kCategory);
    std::unique_ptr<QSignalSpy> repaints;
    switch (c.trigger) {
    case Trigger::start:
        applier = std::make_unique<CameraProfileApplier>(*manager, *profiles, *assignments);
        break;
    case Trigger::appear:
        applier = std::make_unique<CameraProfileApplier>(*manager, *profiles, *assignments);
        settle();
        discovery.plug(served);
        break;
    case Trigger::resume: {
        repaints = std::make_unique<QSignalSpy>(listed(QStringLiteral("served-cam"))->controller.get(),
                                                &ObservableObject::objectWillChange);
        // The stand-in logind is another process on the bus, as logind is. Going to sleep is
        // no reason to apply anything; waking is.
        for (const char* sleeping : {"boolean:true", "boolean:false"}) {
            ASSERT_EQ(ChildProgram::run(dbusSend, {QStringLiteral("--bus=") + bus.address(), QStringLiteral("--type=signal"),
                                                    QStringLiteral("/org/freedesktop/login1"),
                                                    QStringLiteral("org.freedesktop.login1.Manager.PrepareForSleep"),
                                                    QString::fromLatin1(sleeping)}),
                      0);
        }
        break;
    }
    }
    // Every trigger serves the camera from the event loop, so a fault set now meets the pass.
    injectFault(c.fault);
    QSignalSpy served_(applier.get(), &CameraProfileApplier::applied);
    if (c.trigger == Trigger::resume) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return served_.count() > 0; }, 20000)) << "the wake-up signal was not followed";
    }
    settle();

    const auto device = listed(QStringLiteral("served-cam"));
    ASSERT_TRUE(device);
    EXPECT_EQ(brightnessOf(*served), c.brightnessAfter);
    EXPECT_EQ(brightnessOf(*other), kBrightness) << "the other camera has no profile of its own";
    EXPECT_EQ(warnings.count(), c.warnings);
    ASSERT_EQ(served_.count(), c.outcome ? 1 : 0);
    if (c.outcome) {
        EXPECT_EQ(served_.at(0).at(1).value<CameraProfileApplier::Outcome>(), *c.outcome);
    }
    if (c.fault != Fault::goneMidApply) {
        EXPECT_EQ(device->controller->brightness.get()->value(), c.brightnessAfter) << "the panels show the camera's value";
    }
    if (repaints) {
        EXPECT_GE(repaints->count(), 1) << "the panels redraw after the profile was applied";
    }
    if (c.selected) {
        EXPECT_EQ(manager->selectedDevice()->avDevice->uniqueID, selectedID);
    }
    sleepWatcher.reset();
    QDBusConnection::disconnectFromBus(systemConnection);
}

// The tray's menu: a choice given now reaches the camera the same way its own profile does,
// whatever the camera's own choice is, and leaves that choice as it was.
TEST_F(CameraProfileApplierTest, ChoiceGivenNowIsAppliedAndTheCamerasOwnStays)
{
    saveDeskProfile();
    discovery.plug(served);
    makeSettings();
    manager = std::make_unique<DevicesManager>(discovery, *settings);
    applier = std::make_unique<CameraProfileApplier>(*manager, *profiles, *assignments);
    settle();
    ASSERT_EQ(brightnessOf(*served), kBrightness) << "no profile of its own: nothing applied at start";

    const struct {
        const char* name;
        CameraProfileChoice choice;
        int brightnessAfter;
        bool reported;
    } steps[] = {
        {"saved profile", CameraProfileChoice::profile(QStringLiteral("desk")), kDesk, true},
        {"camera default", CameraProfileChoice::cameraDefault(), kDefault, true},
        {"profile that is gone", CameraProfileChoice::profile(QStringLiteral("gone")), kDefault, false},
        {"none", CameraProfileChoice::none(), kDefault, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        QSignalSpy reports(applier.get(), &CameraProfileApplier::applied);
        applier->apply(*listed(QStringLiteral("served-cam")), step.choice);
        settle();
        EXPECT_EQ(brightnessOf(*served), step.brightnessAfter);
        EXPECT_EQ(reports.count(), step.reported ? 1 : 0);
    }
    EXPECT_TRUE(applier->effectiveChoice(QStringLiteral("served-cam")).isNone());
    EXPECT_EQ(brightnessOf(*other), kBrightness);
}

using Outcome = CameraProfileApplier::Outcome;

INSTANTIATE_TEST_SUITE_P(
    Cases, CameraProfileApplierTest,
    ::testing::Values(
        Case{"AtStartSelected", Trigger::start, Choice::deskProfile, Fault::none, true, kDesk, 0, Outcome::applied},
        Case{"AtStartNotSelected", Trigger::start, Choice::deskProfile, Fault::none, false, kDesk, 0, Outcome::applied},
        Case{"OnAppear", Trigger::appear, Choice::deskProfile, Fault::none, false, kDesk, 0, Outcome::applied},
        Case{"OnAppearCameraDefault", Trigger::appear, Choice::cameraDefault, Fault::none, false, kDefault, 0,
             Outcome::applied},
        Case{"OnResumeSelected", Trigger::resume, Choice::deskProfile, Fault::none, true, kDesk, 0, Outcome::applied},
        Case{"OnResumeNotSelected", Trigger::resume, Choice::deskProfile, Fault::none, false, kDesk, 0,
             Outcome::applied},
        Case{"DeletedProfileIsNone", Trigger::start, Choice::deletedProfile, Fault::none, true, kBrightness, 0,
             std::nullopt},
        Case{"NoChoice", Trigger::appear, Choice::none, Fault::none, false, kBrightness, 0, std::nullopt},
        Case{"RefusedValue", Trigger::start, Choice::deskProfile, Fault::refusesBrightness, true, kBrightness, 1,
             Outcome::refused},
        Case{"GoneMidApply", Trigger::appear, Choice::deskProfile, Fault::goneMidApply, false, kBrightness, 1,
             Outcome::refused}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
