#include "support/CameraIoSettle.h"
#include "support/SettingsFixture.h"
#include "support/TestCameras.h"
#include "model/DeviceMonitor.h"
#include "model/DevicesManager.h"
#include "simulator/SimulatedCameraDiscovery.h"

#include <QSignalSpy>
#include <QTest>

#include <string>

using TestCameras::CT;
using TestCameras::le;

namespace {

class DeviceMonitorTest : public SettingsFixture {
protected:
    static size_t setCount(const SimulatedCamera& camera) { return TestCameras::setRequests(camera).size(); }
};

TEST_F(DeviceMonitorTest, WithBothRatesDisabledNoTimerRuns)
{
    DeviceMonitor monitor(makeSettings());
    EXPECT_FALSE(monitor.readTimer.isActive());
    EXPECT_FALSE(monitor.writeTimer.isActive());

    auto camera = TestCameras::make(TestCameras::fullModel());
    ASSERT_TRUE(camera);
    monitor.setDevice(CaptureDevice::create(camera->platformDevice()));

    EXPECT_FALSE(monitor.readTimer.isActive());
    EXPECT_FALSE(monitor.writeTimer.isActive());
}

TEST_F(DeviceMonitorTest, StoredRatesTakeEffectAtStart)
{
    store->setDouble(QStringLiteral("readRate"), 0.5);
    store->setDouble(QStringLiteral("writeRate"), 2.0);
    DeviceMonitor monitor(makeSettings());

    EXPECT_EQ(monitor.readInterval, 0.5);
    EXPECT_EQ(monitor.writeInterval, 2.0);
    ASSERT_TRUE(monitor.readTimer.isActive());
    ASSERT_TRUE(monitor.writeTimer.isActive());
    EXPECT_EQ(monitor.readTimer.interval(), 500);
    EXPECT_EQ(monitor.writeTimer.interval(), 2000);
    EXPECT_FALSE(monitor.readTimer.isSingleShot());
}

struct RateCase {
    RefreshSettingsRate rate;
    int intervalMs; // 0: no timer
};

void PrintTo(const RateCase& c, std::ostream* os)
{
    *os << c.intervalMs << " ms";
}

class RateChange : public DeviceMonitorTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(RateChange, RestartsBothTimersEachFromItsOwnRate)
{
    store->setDouble(QStringLiteral("readRate"), 1.0);
    store->setDouble(QStringLiteral("writeRate"), 2.0);
    auto& userSettings = makeSettings();
    DeviceMonitor monitor(userSettings);
    // Longer than the change's save takes (a committed write waits for the disk, tens of
    // milliseconds on a busy machine), so a fresh period is told apart from the old one.
    QTest::qWait(600);
    const int writeRemainingBefore = monitor.writeTimer.remainingTime();

    userSettings.readRate.set(GetParam().rate);

    EXPECT_EQ(monitor.readTimer.isActive(), GetParam().intervalMs > 0);
    if (GetParam().intervalMs > 0) {
        EXPECT_EQ(monitor.readTimer.interval(), GetParam().intervalMs);
    }
    // The other timer keeps its period but begins a fresh one.
    ASSERT_TRUE(monitor.writeTimer.isActive());
    EXPECT_EQ(monitor.writeTimer.interval(), 2000);
    EXPECT_GT(monitor.writeTimer.remainingTime(), writeRemainingBefore);
}

INSTANTIATE_TEST_SUITE_P(Table, RateChange,
                         ::testing::Values(RateCase{RefreshSettingsRate::disabled, 0},
                                           RateCase{RefreshSettingsRate::halfSecond, 500},
                                           RateCase{RefreshSettingsRate::oneSecond, 1000},
                                           RateCase{RefreshSettingsRate::twoSeconds, 2000}),
                         [](const auto& info) { return "every" + std::to_string(info.param.intervalMs) + "ms"; });

TEST_F(DeviceMonitorTest, PushTicksActOnTheCameraSelectedAtTheTick)
{
    store->setDouble(QStringLiteral("writeRate"), 0.5);
    auto a = TestCameras::make(TestCameras::fullModel("cam-a"));
    auto b = TestCameras::make(TestCameras::fullModel("cam-b"));
    ASSERT_TRUE(a && b);
    SimulatedCameraDiscovery discovery;
    discovery.plug(a);
    discovery.plug(b);
    DevicesManager manager(discovery, makeSettings());
    manager.setSelectedDevice(nullptr); // the camera chosen at start, let go
    a->clearLog();
    b->clearLog();
    QSignalSpy ticks(&manager.deviceMonitor.writeTimer, &QTimer::timeout);

    // No camera selected: the timer runs and its ticks do nothing.
    ASSERT_TRUE(ticks.wait(5000));
    EXPECT_EQ(setCount(*a), 0u);
    EXPECT_EQ(setCount(*b), 0u);

    manager.setSelectedDevice(manager.devices.get().at(0));
    ASSERT_TRUE(ticks.wait(5000));
    EXPECT_EQ(setCount(*a), 16u); // all fifteen settings, pan/tilt as two requests
    EXPECT_EQ(setCount(*b), 0u);

    manager.setSelectedDevice(manager.devices.get().at(1));
    a->clearLog();
    ticks.clear();
    ASSERT_TRUE(ticks.wait(5000));
    ASSERT_TRUE(ticks.wait(5000));
    EXPECT_EQ(setCount(*a), 0u);
    EXPECT_EQ(setCount(*b), 16u * ticks.count());
}

TEST_F(DeviceMonitorTest, FailedReadTickThenPushTickSendsThePreviousValue)
{
    auto& userSettings = makeSettings();
    auto camera = TestCameras::make(TestCameras::fullModel());
    ASSERT_TRUE(camera);
    auto device = CaptureDevice::create(camera->platformDevice());
    ASSERT_TRUE(settleCameraIo());
    ASSERT_TRUE(device->controller);
    DeviceMonitor monitor(userSettings);
    monitor.setDevice(device);
    camera->stallRequest(0x81, CT, 0x04, 1); // the next GET_CUR of the exposure time fails
    camera->clearLog();

    QSignalSpy redraws(device->controller.get(), &ObservableObject::objectWillChange);
    userSettings.readRate.set(RefreshSettingsRate::halfSecond);
    ASSERT_TRUE(redraws.wait(5000)); // one read tick
    userSettings.readRate.set(RefreshSettingsRate::disabled);
    QSignalSpy pushes(&monitor.writeTimer, &QTimer::timeout);
    userSettings.writeRate.set(RefreshSettingsRate::halfSecond);
    ASSERT_TRUE(pushes.wait(5000));

    EXPECT_EQ(device->controller->exposureTime.get()->value(), 300.0f);
    const auto sent = TestCameras::setRequests(*camera);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[1], (TestCameras::Sent{CT, 0x04, le(300, 4), true}));
}

} // namespace
