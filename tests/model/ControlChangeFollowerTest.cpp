#include "ModelTestSupport.h"
#include "support/EventLoop.h"
#include "support/FakeControlChangeEvents.h"
#include "support/TestCameras.h"

#include "model/ControlChangeFollower.h"

#include <QSignalSpy>

#include <set>

namespace {

using TestCameras::address;

// Another program changes one control; the change is reported, and the panels' model shows the
// camera's new value without any read tick.
struct ChangeCase {
    const char* property;
    int64_t raw;
    QStringList members;
    std::function<float(const DeviceController&)> shown;
};

void PrintTo(const ChangeCase& c, std::ostream* os)
{
    *os << c.property;
}

class ControlChangeFollowerTest : public ::testing::Test {
protected:
    void open(QJsonObject model = TestCameras::fullModel())
    {
        camera = TestCameras::make(model);
        device = modeltest::opened(camera);
        ASSERT_TRUE(device && device->controller);
        follower = std::make_unique<ControlChangeFollower>(*device->controller, events);
        ASSERT_TRUE(eventloop::waitUntil([&] { return follower->isFollowing(); }));
        camera->clearLog();
    }
    void changeElsewhere(const QString& property, int64_t raw)
    {
        const auto a = address(property);
        ASSERT_TRUE(camera->setCurrentValue(a.unit, a.selector, raw));
        events->changedElsewhere(a.unit, a.selector);
    }

    std::shared_ptr<FakeControlChangeEvents> events = std::make_shared<FakeControlChangeEvents>();
    std::shared_ptr<SimulatedCamera> camera;
    std::shared_ptr<CaptureDevice> device;
    std::unique_ptr<ControlChangeFollower> follower;
};

TEST_F(ControlChangeFollowerTest, EveryOfferedControlIsFollowedAndNoOther)
{
    QJsonObject model = TestCameras::fullModel();
    TestCameras::removeControl(model, "zoomAbsolute");
    open(model);
    std::set<std::pair<uint8_t, uint8_t>> expected;
    for (const char* property : {"exposureMode", "exposureTime", "gain", "brightness", "contrast", "saturation",
                                 "sharpness", "whiteBalanceAuto", "whiteBalance", "powerLineFrequency",
                                 "backlightCompensation", "panTiltAbsolute", "focusAuto", "focusAbsolute"})
        expected.insert({address(property).unit, address(property).selector});
    EXPECT_EQ(events->followed(), expected);
}

class ControlChangeShown : public ControlChangeFollowerTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ControlChangeShown, AChangeElsewhereIsReadAndAnnouncedAtOnce)
{
    const ChangeCase& c = GetParam();
    open();
    QSignalSpy announced(device->controller.get(), &DeviceController::objectWillChange);
    QSignalSpy reported(follower.get(), &ControlChangeFollower::changedElsewhere);

    changeElsewhere(QString::fromLatin1(c.property), c.raw);
    ASSERT_TRUE(eventloop::waitUntil([&] { return !reported.isEmpty(); }));

    EXPECT_EQ(c.shown(*device->controller), float(c.raw));
    EXPECT_GE(announced.size(), 1);
    EXPECT_EQ(reported.takeFirst().at(0).toStringList(), c.members);
    const auto a = address(QString::fromLatin1(c.property));
    EXPECT_EQ(modeltest::requestsTo(*camera, 0x81, a.unit, a.selector), 1) << "one read of the changed control";
    EXPECT_EQ(camera->requestLog().size(), 1u) << "nothing else was asked";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ControlChangeShown,
    ::testing::Values(
        ChangeCase{"brightness", 200, {QStringLiteral("brightness")},
                   [](const DeviceController& c) { return c.brightness.get()->value(); }},
        ChangeCase{"whiteBalance", 5100, {QStringLiteral("whiteBalance")},
                   [](const DeviceController& c) { return c.whiteBalance.get()->value(); }},
        ChangeCase{"exposureTime", 400, {QStringLiteral("exposureTime")},
                   [](const DeviceController& c) { return c.exposureTime.get()->value(); }}),
    [](const auto& info) { return std::string(info.param.property); });

TEST_F(ControlChangeFollowerTest, QuickChangesOfSeveralControlsEndShowingTheLatest)
{
    open();
    changeElsewhere(QStringLiteral("brightness"), 90);
    changeElsewhere(QStringLiteral("brightness"), 91);
    changeElsewhere(QStringLiteral("contrast"), 40);
    EXPECT_TRUE(eventloop::waitUntil([&] {
        return device->controller->brightness.get()->value() == 91.0f && device->controller->contrast.get()->value() == 40.0f;
    }));
}

TEST_F(ControlChangeFollowerTest, AfterAnUnplugNothingIsTakenOrReadAnyMore)
{
    open();
    events->unplug();
    ASSERT_TRUE(eventloop::waitUntil([&] { return !follower->isFollowing(); }));
    ASSERT_TRUE(settleCameraIo());
    const int takes = events->takes();

    // The poller would stay ready for ever on a gone node; nothing may keep taking.
    eventloop::settle();
    ASSERT_TRUE(settleCameraIo());
    EXPECT_EQ(events->takes(), takes);
    EXPECT_TRUE(camera->requestLog().empty());
}

} // namespace
