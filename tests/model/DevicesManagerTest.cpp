#include "support/CameraIoSettle.h"
#include "support/SettingsFixture.h"
#include "support/TestCameras.h"
#include "model/DevicesManager.h"
#include "platform/capture/CompositeCameraDiscovery.h"
#include "simulator/SimulatedCameraDiscovery.h"

#include <QSignalSpy>
#include <QTest>

#include <optional>

namespace {

// A camera listing with fixed entries, for cameras that are not simulated UVC devices.
class ListDiscovery : public CameraDiscovery {
public:
    explicit ListDiscovery(QList<PlatformCaptureDevice> devices) : m_devices(std::move(devices)) {}
    QList<PlatformCaptureDevice> devices() const override { return m_devices; }

private:
    QList<PlatformCaptureDevice> m_devices;
};

class DevicesManagerTest : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        for (const char* id : {"cam-a", "cam-b", "cam-c"}) {
            auto camera = TestCameras::make(TestCameras::fullModel(QString::fromLatin1(id)));
            ASSERT_TRUE(camera);
            cameras.push_back(camera);
        }
    }

    // Preferences, then the manager over the cameras plugged in so far; records every value
    // written to the last-selection preference from then on.
    DevicesManager& start()
    {
        auto& userSettings = makeSettings();
        preferenceWrites = std::make_unique<QStringList>();
        preferenceSubscription = userSettings.lastSelectedDevice.subscribe(
            [writes = preferenceWrites.get()](const std::optional<QString>& value) {
                *writes << value.value_or(QStringLiteral("<absent>"));
            });
        preferenceWrites->clear(); // the delivery on subscribing is no write
        manager = std::make_unique<DevicesManager>(discovery, userSettings);
        return *manager;
    }

    QStringList listedIDs() const
    {
        QStringList ids;
        for (const auto& device : manager->devices.get())
            ids << device->avDevice->uniqueID;
        return ids;
    }
    std::optional<QString> selectedID() const
    {
        const auto& selected = manager->selectedDevice();
        if (!selected)
            return std::nullopt;
        return selected->avDevice->uniqueID;
    }

    std::vector<std::shared_ptr<SimulatedCamera>> cameras;
    SimulatedCameraDiscovery discovery;
    std::unique_ptr<QStringList> preferenceWrites;
    Subscription preferenceSubscription;
    std::unique_ptr<DevicesManager> manager;
};

TEST_F(DevicesManagerTest, StartSelectsTheStoredCameraAndWritesItsIDAgain)
{
    discovery.plug(cameras[0]);
    discovery.plug(cameras[1]);
    store->setString(QStringLiteral("lastDevice"), QStringLiteral("cam-b"));

    auto& m = start();

    EXPECT_EQ(listedIDs(), (QStringList{"cam-a", "cam-b"}));
    EXPECT_EQ(selectedID(), QStringLiteral("cam-b"));
    EXPECT_EQ(m.deviceMonitor.lastDevice, m.selectedDevice());
    EXPECT_EQ(*preferenceWrites, QStringList{"cam-b"});
    EXPECT_EQ(storedLastDevice(), QStringLiteral("cam-b"));
}

// Which camera is chosen at start and as cameras come and go. Cameras are cam-a, cam-b, cam-c;
// `atStart` are plugged before the manager starts, `later` one after another afterwards, with
// the user picking `userPicks` (if any) in between. An automatic choice never writes the
// preference: the remembered camera is chosen again when it comes back, unless the user picked
// another one meanwhile.
struct SelectionCase {
    const char* name;
    std::optional<QString> remembered;
    QList<int> atStart;
    std::optional<int> userPicks; // after start, before the later plugs
    QList<int> later;
    std::optional<QString> selectedAfter;
    std::optional<QString> storedAfter;
};

void PrintTo(const SelectionCase& c, std::ostream* os)
{
    *os << c.name;
}

class Selection : public DevicesManagerTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(Selection, ChoosesACameraWithoutForgettingTheRememberedOne)
{
    const SelectionCase& c = GetParam();
    for (int i : c.atStart)
        discovery.plug(cameras[i]);
    if (c.remembered)
        store->setString(QStringLiteral("lastDevice"), *c.remembered);
    auto& m = start();
    m.addObservers();
    if (c.userPicks)
        m.setSelectedDevice(m.devices.get().at(*c.userPicks));
    for (int i : c.later)
        discovery.plug(cameras[i]);
    ASSERT_TRUE(settleCameraIo());

    EXPECT_EQ(selectedID(), c.selectedAfter);
    EXPECT_EQ(m.deviceMonitor.lastDevice, m.selectedDevice());
    EXPECT_EQ(storedLastDevice(), c.storedAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Selection,
    ::testing::Values(
        SelectionCase{"noCamera", std::nullopt, {}, std::nullopt, {}, std::nullopt, std::nullopt},
        SelectionCase{"freshOneCamera", std::nullopt, {0}, std::nullopt, {}, QStringLiteral("cam-a"), std::nullopt},
        SelectionCase{"freshSeveral", std::nullopt, {1, 0}, std::nullopt, {}, QStringLiteral("cam-b"), std::nullopt},
        SelectionCase{"rememberedPresent", QStringLiteral("cam-b"), {0, 1}, std::nullopt, {}, QStringLiteral("cam-b"),
                      QStringLiteral("cam-b")},
        SelectionCase{"rememberedAbsentOneCamera", QStringLiteral("cam-z"), {0}, std::nullopt, {},
                      QStringLiteral("cam-a"), QStringLiteral("cam-z")},
        SelectionCase{"rememberedAbsentSeveral", QStringLiteral("cam-z"), {2, 0}, std::nullopt, {},
                      QStringLiteral("cam-c"), QStringLiteral("cam-z")},
        SelectionCase{"cameraAppearsLater", std::nullopt, {}, std::nullopt, {1}, QStringLiteral("cam-b"), std::nullopt},
        SelectionCase{"secondCameraLaterKeepsTheFirst", std::nullopt, {0}, std::nullopt, {1}, QStringLiteral("cam-a"),
                      std::nullopt},
        SelectionCase{"rememberedComesBack", QStringLiteral("cam-c"), {0}, std::nullopt, {2}, QStringLiteral("cam-c"),
                      QStringLiteral("cam-c")},
        SelectionCase{"userPicksTheCameraChosenForThem", std::nullopt, {0, 1}, 0, {}, QStringLiteral("cam-a"),
                      QStringLiteral("cam-a")},
        SelectionCase{"rememberedComesBackAfterUserPickedAnother", QStringLiteral("cam-c"), {0, 1}, 1, {2},
                      QStringLiteral("cam-b"), QStringLiteral("cam-b")}),
    [](const auto& info) { return info.param.name; });

TEST_F(DevicesManagerTest, SelectingWritesThePreferenceOnlyForAnotherCameraAndAlwaysRestartsTimers)
{
    discovery.plug(cameras[0]);
    discovery.plug(cameras[1]);
    store->setDouble(QStringLiteral("writeRate"), 2.0);
    auto& m = start();
    const auto a = m.devices.get().at(0);
    const auto b = m.devices.get().at(1);

    m.setSelectedDevice(a);
    m.setSelectedDevice(b);
    QTest::qWait(200);
    const int remainingBefore = m.deviceMonitor.writeTimer.remainingTime();
    m.setSelectedDevice(b); // the same camera again
    EXPECT_GT(m.deviceMonitor.writeTimer.remainingTime(), remainingBefore);
    m.setSelectedDevice(nullptr); // clearing never clears the preference

    EXPECT_EQ(*preferenceWrites, (QStringList{"cam-a", "cam-b"}));
    EXPECT_EQ(storedLastDevice(), QStringLiteral("cam-b"));
    EXPECT_EQ(m.selectedDevice(), nullptr);
    EXPECT_EQ(m.deviceMonitor.lastDevice, nullptr);
}

TEST_F(DevicesManagerTest, SelectionHookRunsBeforeTheNewValueIsStored)
{
    discovery.plug(cameras[0]);
    auto& m = start();
    m.setSelectedDevice(nullptr); // the camera chosen at start, let go
    QSignalSpy announcements(&m, &ObservableObject::objectWillChange);
    std::vector<bool> seen; // per delivery: monitor already moved, selection not yet stored
    auto subscription = m.subscribeSelectedDevice([&](const std::shared_ptr<CaptureDevice>& next) {
        seen.push_back(m.deviceMonitor.lastDevice == next && m.selectedDevice() != next);
    });

    m.setSelectedDevice(m.devices.get().at(0));

    EXPECT_EQ(seen, (std::vector<bool>{false, true})); // the first is the delivery on subscribing
    EXPECT_EQ(announcements.count(), 1);
    EXPECT_EQ(selectedID(), QStringLiteral("cam-a"));
}

struct PlugCase {
    const char* name;
    std::optional<int> selected; // index selected before the camera is plugged in
};

void PrintTo(const PlugCase& c, std::ostream* os)
{
    *os << c.name;
}

class Plug : public DevicesManagerTest, public ::testing::WithParamInterface<PlugCase> {};

TEST_P(Plug, AppendsTheCameraAndKeepsTheSelection)
{
    discovery.plug(cameras[0]);
    discovery.plug(cameras[1]);
    auto& m = start();
    if (GetParam().selected)
        m.setSelectedDevice(m.devices.get().at(*GetParam().selected));
    const auto selectedBefore = m.selectedDevice();
    m.addObservers();
    QSignalSpy announcements(&m, &ObservableObject::objectWillChange);

    discovery.plug(cameras[2]);

    ASSERT_TRUE(settleCameraIo());

    EXPECT_EQ(listedIDs(), (QStringList{"cam-a", "cam-b", "cam-c"}));
    EXPECT_EQ(m.selectedDevice(), selectedBefore);
    EXPECT_GE(announcements.count(), 1);
    ASSERT_TRUE(m.devices.get().at(2)->controller); // a plugged camera gets its controls
}

INSTANTIATE_TEST_SUITE_P(Table, Plug,
                         ::testing::Values(PlugCase{"nothingSelected", std::nullopt}, PlugCase{"firstSelected", 0},
                                           PlugCase{"lastSelected", 1}),
                         [](const auto& info) { return info.param.name; });

struct UnplugCase {
    const char* name;
    int unplugged;
    QStringList remaining;
    std::optional<QString> selectedAfter; // cam-b is selected before
};

void PrintTo(const UnplugCase& c, std::ostream* os)
{
    *os << c.name;
}

class Unplug : public DevicesManagerTest, public ::testing::WithParamInterface<UnplugCase> {};

TEST_P(Unplug, RemovesTheCameraAndMovesTheSelectionOnlyForTheSelectedOne)
{
    for (const auto& camera : cameras)
        discovery.plug(camera);
    auto& m = start();
    m.setSelectedDevice(m.devices.get().at(1));
    m.addObservers();

    discovery.unplug(cameras[GetParam().unplugged]);

    EXPECT_EQ(listedIDs(), GetParam().remaining);
    EXPECT_EQ(selectedID(), GetParam().selectedAfter);
    EXPECT_EQ(m.deviceMonitor.lastDevice, m.selectedDevice());
    EXPECT_EQ(storedLastDevice(), QStringLiteral("cam-b")); // the camera is selected again at the next start
}

INSTANTIATE_TEST_SUITE_P(
    Table, Unplug,
    ::testing::Values(UnplugCase{"unselectedFirst", 0, {"cam-b", "cam-c"}, QStringLiteral("cam-b")},
                      UnplugCase{"unselectedLast", 2, {"cam-a", "cam-b"}, QStringLiteral("cam-b")},
                      // The first remaining camera, chosen automatically: the preference keeps cam-b.
                      UnplugCase{"selected", 1, {"cam-a", "cam-c"}, QStringLiteral("cam-a")}),
    [](const auto& info) { return info.param.name; });

TEST_F(DevicesManagerTest, FollowsCamerasOnlyBetweenAddAndRemoveObservers)
{
    discovery.plug(cameras[0]);
    auto& m = start();

    discovery.plug(cameras[1]);
    EXPECT_EQ(listedIDs(), QStringList{"cam-a"});

    m.addObservers();
    m.addObservers(); // twice: still one entry per notification
    discovery.plug(cameras[2]);
    ASSERT_TRUE(settleCameraIo());
    EXPECT_EQ(listedIDs(), (QStringList{"cam-a", "cam-c"}));

    m.removeObservers();
    discovery.unplug(cameras[0]);
    EXPECT_EQ(listedIDs(), (QStringList{"cam-a", "cam-c"}));
}

TEST_F(DevicesManagerTest, UnplugOfAnUnknownCameraIsIgnored)
{
    discovery.plug(cameras[0]);
    auto& m = start();
    m.setSelectedDevice(m.devices.get().at(0));

    m.deviceRemoved(cameras[1]->platformDevice());

    EXPECT_EQ(listedIDs(), QStringList{"cam-a"});
    EXPECT_EQ(selectedID(), QStringLiteral("cam-a"));
}

TEST_F(DevicesManagerTest, CameraWithoutUVCAccessIsListedAndSelectableWithoutController)
{
    PlatformCaptureDevice builtIn = cameras[1]->platformDevice();
    builtIn.modelID = QStringLiteral("Built-in Camera");
    CompositeCameraDiscovery composite;
    auto* simulated = static_cast<SimulatedCameraDiscovery*>(
        composite.addBackend(std::make_unique<SimulatedCameraDiscovery>()));
    simulated->plug(cameras[0]);
    composite.addBackend(std::make_unique<ListDiscovery>(QList<PlatformCaptureDevice>{builtIn}));
    store->setString(QStringLiteral("lastDevice"), QStringLiteral("cam-b"));
    store->setDouble(QStringLiteral("readRate"), 0.5);
    cameras[1]->clearLog();

    DevicesManager m(composite, makeSettings());

    ASSERT_TRUE(settleCameraIo());

    ASSERT_EQ(m.devices.get().size(), 2);
    EXPECT_TRUE(m.devices.get().at(0)->controller);
    const auto& selected = m.selectedDevice();
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->avDevice->uniqueID, "cam-b");
    EXPECT_FALSE(selected->hasUVCDevice());
    EXPECT_FALSE(selected->controller);
    QSignalSpy ticks(&m.deviceMonitor.readTimer, &QTimer::timeout);
    ASSERT_TRUE(ticks.wait(5000)); // a tick for it does nothing
    EXPECT_TRUE(cameras[1]->requestLog().empty());
}

} // namespace

namespace {

TEST(DevicesManagerSharedTest, UsesTheDiscoveryConfiguredBeforeFirstUse)
{
    auto camera = TestCameras::make(TestCameras::fullModel(QStringLiteral("cam-shared")));
    ASSERT_TRUE(camera);
    auto discovery = std::make_unique<SimulatedCameraDiscovery>();
    discovery->plug(camera);
    DevicesManager::setSharedDiscovery(std::move(discovery));

    DevicesManager& shared = DevicesManager::shared();
    DevicesManager::setSharedDiscovery(std::make_unique<SimulatedCameraDiscovery>()); // too late: ignored

    EXPECT_EQ(&DevicesManager::shared(), &shared);
    ASSERT_EQ(shared.devices.get().size(), 1);
    EXPECT_EQ(shared.devices.get().at(0)->avDevice->uniqueID, "cam-shared");
}

} // namespace
