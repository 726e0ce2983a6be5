#include "support/CameraIoSettle.h"
#include "support/EventLoop.h"
#include "support/FakeControlChangeEvents.h"
#include "support/SettingsFixture.h"
#include "support/TestCameras.h"

#include "model/DevicesManager.h"
#include "model/StreamStartRestorer.h"
#include "platform/v4l2/NodeOpenWatcher.h"
#include "settings/CameraProfileAssignments.h"
#include "settings/ProfileManager.h"
#include "simulator/SimulatedCameraDiscovery.h"

#include <QSignalSpy>

#include <memory>

namespace {

using namespace std::chrono_literals;
using TestCameras::address;

constexpr const char* kId = "call-cam";
// Brightness: the camera's default 128 (what it resets to), the profile's 200, another
// program's 50. The camera's other values are the profile's own.
constexpr int kDefault = 128;
constexpr int kProfile = 200;
constexpr int kOtherProgram = 50;

enum class Choice { profile, none, cameraDefault };
// What happens right after the restore's first pass.
enum class After { nothing, cameraResetsAgain, otherProgramChanges };

struct Case {
    const char* name;
    Choice choice;
    After after;
    int brightnessSets;  // SET_CUR of brightness the restore sends
    int brightnessAfter; // the camera's brightness once the restore is over
    bool restored;       // a restore was reported (and logged)
    QStringList sentAgain;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

QStringList logged;
void keepLine(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtInfoMsg && QLatin1String(context.category) == QLatin1String("corvane.model.streamstart"))
        logged << message;
}

class StreamStartRestorerTest : public SettingsFixture, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        camera = TestCameras::make(TestCameras::fullModel(QString::fromLatin1(kId)));
        ASSERT_TRUE(camera);
        profiles = std::make_unique<ProfileManager>(*store);
        assignments = std::make_unique<CameraProfileAssignments>(*store);
        logged.clear();
        previousHandler = qInstallMessageHandler(keepLine);
    }
    void TearDown() override { qInstallMessageHandler(previousHandler); }

    int brightness() const
    {
        const auto at = address(QStringLiteral("brightness"));
        return int(camera->currentValue(at.unit, at.selector).value_or(-1));
    }
    void setBrightness(int value)
    {
        const auto at = address(QStringLiteral("brightness"));
        camera->setCurrentValue(at.unit, at.selector, value);
    }
    std::vector<TestCameras::Set> sets() const { return TestCameras::sets(*camera); }

    // The camera listed and probed, its profile "call" holding its present values with brightness
    // 200 and contrast unknown, and with `choice` as its own.
    std::shared_ptr<CaptureDevice> start(Choice choice)
    {
        discovery.plug(camera);
        manager = std::make_unique<DevicesManager>(discovery, makeSettings());
        manager->addObservers();
        restorer = std::make_unique<StreamStartRestorer>(*manager, *profiles, *assignments,
                                                         [](const CaptureDevice&) { return nullptr; });
        restorer->setVerifyDelay(20ms);
        eventloop::settle();
        EXPECT_TRUE(settleCameraIo());
        EXPECT_EQ(manager->devices.get().size(), 1);
        auto device = manager->devices.get().value(0);
        if (!device || !device->controller)
            return nullptr;
        DeviceSettings settings = device->controller->currentSettings();
        settings.brightness = kProfile;
        settings.unknown << QStringLiteral("contrast");
        profiles->addProfile(QStringLiteral("call"), settings);
        if (choice == Choice::profile)
            assignments->setChoice(QString::fromLatin1(kId), CameraProfileChoice::profile(QStringLiteral("call")));
        if (choice == Choice::cameraDefault)
            assignments->setChoice(QString::fromLatin1(kId), CameraProfileChoice::cameraDefault());
        // Another program reports its changes as the driver would.
        device->changeFollower = std::make_unique<ControlChangeFollower>(*device->controller, events);
        EXPECT_TRUE(eventloop::waitUntil([&] { return device->changeFollower->isFollowing(); }));
        camera->clearLog();
        return device;
    }

    std::shared_ptr<SimulatedCamera> camera;
    SimulatedCameraDiscovery discovery;
    std::unique_ptr<ProfileManager> profiles;
    std::unique_ptr<CameraProfileAssignments> assignments;
    std::unique_ptr<DevicesManager> manager;
    std::unique_ptr<StreamStartRestorer> restorer;
    std::shared_ptr<FakeControlChangeEvents> events = std::make_shared<FakeControlChangeEvents>();
    QtMessageHandler previousHandler = nullptr;
};

TEST_P(StreamStartRestorerTest, RestoresTheProfileOnceAndNeverFights)
{
    const Case& c = GetParam();
    const auto device = start(c.choice);
    ASSERT_TRUE(device);
    QSignalSpy restored(restorer.get(), &StreamStartRestorer::restored);

    // The other program's stream starts; the camera has reset its controls.
    setBrightness(kDefault);
    // Right after the first pass (the controller announces its answers before the check is
    // scheduled), the camera resets once more, or the other program sets its own brightness.
    bool firstPass = true;
    QObject::connect(device->controller.get(), &DeviceController::objectWillChange, restorer.get(), [&] {
        if (!firstPass)
            return;
        firstPass = false;
        if (c.after == After::cameraResetsAgain)
            setBrightness(kDefault);
        if (c.after == After::otherProgramChanges) {
            setBrightness(kOtherProgram);
            const auto at = address(QStringLiteral("brightness"));
            events->changedElsewhere(at.unit, at.selector);
        }
    });
    restorer->streamStarted(*device);
    if (c.restored)
        ASSERT_TRUE(restored.wait(10000));
    eventloop::waitUntil([] { return false; }, 100);
    ASSERT_TRUE(settleCameraIo());

    EXPECT_EQ(int(TestCameras::setsTo(*camera, QStringLiteral("brightness")).size()), c.brightnessSets);
    EXPECT_EQ(brightness(), c.brightnessAfter);
    ASSERT_EQ(restored.size(), c.restored ? 1 : 0);
    EXPECT_EQ(logged.size(), c.restored ? 1 : 0);
    if (!c.restored) {
        EXPECT_TRUE(sets().empty()) << "nothing is sent without a profile of the camera's own";
        return;
    }
    const QStringList sent = restored[0][1].toStringList();
    EXPECT_TRUE(sent.contains(QStringLiteral("brightness")));
    EXPECT_FALSE(sent.contains(QStringLiteral("contrast"))) << "the profile does not know it";
    EXPECT_FALSE(sent.contains(QStringLiteral("focus"))) << "left to autofocus by the profile";
    EXPECT_EQ(restored[0][2].toStringList(), c.sentAgain);
    EXPECT_TRUE(restored[0][3].toStringList().isEmpty());
    EXPECT_TRUE(logged[0].contains(QStringLiteral("restored exposureMode, exposureTime, gain, brightness")))
        << qPrintable(logged[0]);
    EXPECT_TRUE(logged[0].contains(QStringLiteral("\"call\""))) << qPrintable(logged[0]);
    // The first pass sends every chosen setting, in the controller's order (modes first).
    std::vector<TestCameras::Address> addresses;
    for (const auto& s : sets())
        addresses.push_back(s.address);
    EXPECT_EQ(addresses.front(), address(QStringLiteral("exposureMode")));
    EXPECT_EQ(device->controller->brightness.get()->value(), float(c.brightnessAfter)) << "the window shows it";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamStartRestorerTest,
    ::testing::Values(Case{"noProfile", Choice::none, After::nothing, 0, kDefault, false, {}},
                      Case{"cameraDefault", Choice::cameraDefault, After::nothing, 0, kDefault, false, {}},
                      Case{"profile", Choice::profile, After::nothing, 1, kProfile, true, {}},
                      Case{"cameraResetsAgain", Choice::profile, After::cameraResetsAgain, 2, kProfile, true,
                           {QStringLiteral("brightness")}},
                      Case{"otherProgramChangesLater", Choice::profile, After::otherProgramChanges, 1, kOtherProgram,
                           true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A stream start reported by the camera's watcher is what starts a restore.
TEST_F(StreamStartRestorerTest, TheCamerasWatcherStartsTheRestore)
{
    QTemporaryDir dir;
    const QString node = dir.filePath(QStringLiteral("video0"));
    QFile(node).open(QIODevice::WriteOnly);
    NodeOpenWatcher* watcher = nullptr;
    discovery.plug(camera);
    manager = std::make_unique<DevicesManager>(discovery, makeSettings());
    manager->addObservers();
    restorer = std::make_unique<StreamStartRestorer>(*manager, *profiles, *assignments, [&](const CaptureDevice&) {
        auto made = std::make_unique<NodeOpenWatcher>(node, NodeOpenWatcher::Options{});
        watcher = made.get();
        return made;
    });
    eventloop::settle();
    ASSERT_TRUE(settleCameraIo());
    ASSERT_TRUE(watcher);
    const auto device = manager->devices.get().value(0);
    DeviceSettings settings = device->controller->currentSettings();
    settings.brightness = kProfile;
    profiles->addProfile(QStringLiteral("call"), settings);
    assignments->setChoice(QString::fromLatin1(kId), CameraProfileChoice::profile(QStringLiteral("call")));
    QSignalSpy restored(restorer.get(), &StreamStartRestorer::restored);

    emit watcher->streamStartedElsewhere();
    ASSERT_TRUE(restored.wait(10000));
    EXPECT_EQ(brightness(), kProfile);

    // The camera leaves: its watcher goes with it.
    QSignalSpy destroyed(watcher, &QObject::destroyed);
    discovery.unplug(camera);
    EXPECT_TRUE(eventloop::waitUntil([&] { return !destroyed.isEmpty(); }));
}

} // namespace
