#include "support/FakeV4l2Driver.h"

#include "platform/v4l2/V4l2ControlEvents.h"
#include "platform/v4l2/V4l2Interface.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <functional>
#include <vector>

namespace {

constexpr uint8_t kTerminal = 1; // camera (input) terminal
constexpr uint8_t kUnit = 2;     // processing unit
constexpr uint8_t kBrightness = 0x02, kContrast = 0x03, kPanTilt = 0x0D, kExposureMode = 0x02;

using Change = ControlChangeEvents::Change;

class V4l2ControlEventsTest : public ::testing::Test {
protected:
    V4l2ControlEventsTest()
    {
        for (uint32_t id : {V4L2_CID_BRIGHTNESS, V4L2_CID_CONTRAST, V4L2_CID_PAN_ABSOLUTE, V4L2_CID_TILT_ABSOLUTE,
                            V4L2_CID_EXPOSURE_AUTO})
            driver->add(id, {.minimum = -1000, .maximum = 1000});
        entities.add(kTerminal, VideoControlEntities::Kind::inputTerminal);
        entities.add(kUnit, VideoControlEntities::Kind::processingUnit);
        events = std::make_unique<V4l2ControlEvents>(ours, entities);
    }

    // Another program's opened node setting one control.
    void setElsewhere(uint32_t id, int64_t value)
    {
        V4l2ControlValue v{id, value};
        ASSERT_EQ(other.setControls(std::span(&v, 1)), 0);
    }
    bool pollsReady() const
    {
        pollfd p{events->descriptor(), POLLPRI, 0};
        return ::poll(&p, 1, 0) == 1 && (p.revents & POLLPRI);
    }
    std::vector<Change> take(UsbError expected = UsbError::Ok)
    {
        std::vector<Change> changes;
        EXPECT_EQ(events->takeChanges(changes), expected);
        return changes;
    }

    std::shared_ptr<FakeV4l2Driver> driver = std::make_shared<FakeV4l2Driver>();
    std::shared_ptr<FakeV4l2Ioctl> ours = std::make_shared<FakeV4l2Ioctl>(driver);
    FakeV4l2Ioctl other{driver};
    VideoControlEntities entities;
    std::unique_ptr<V4l2ControlEvents> events;
};

// Which V4L2 controls following one UVC control subscribes to.
struct FollowCase {
    const char* name;
    uint8_t unit;
    uint8_t selector;
    UsbError result;
    std::vector<uint32_t> subscribed;
};

class V4l2ControlEventsFollow : public V4l2ControlEventsTest, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(V4l2ControlEventsFollow, SubscribesTheControlsBehindIt)
{
    const FollowCase& c = GetParam();
    EXPECT_EQ(events->follow(c.unit, c.selector), c.result);
    EXPECT_EQ(ours->subscriptions(), c.subscribed.size());
    for (uint32_t id : c.subscribed)
        EXPECT_TRUE(ours->isSubscribed(id)) << id;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, V4l2ControlEventsFollow,
    ::testing::Values(FollowCase{"brightness", kUnit, kBrightness, UsbError::Ok, {V4L2_CID_BRIGHTNESS}},
                      FollowCase{"panTilt", kTerminal, kPanTilt, UsbError::Ok, {V4L2_CID_PAN_ABSOLUTE, V4L2_CID_TILT_ABSOLUTE}},
                      FollowCase{"exposureMode", kTerminal, kExposureMode, UsbError::Ok, {V4L2_CID_EXPOSURE_AUTO}},
                      // Pan/tilt is the camera terminal's: the processing unit's selector 0x0D is another.
                      FollowCase{"wrongUnit", kUnit, kPanTilt, UsbError::NotSupported, {}},
                      FollowCase{"unknownUnit", 9, kBrightness, UsbError::NotSupported, {}},
                      // The driver does not offer gamma here: it refuses the subscription.
                      FollowCase{"notOffered", kUnit, 0x09, UsbError::Stall, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(V4l2ControlEventsTest, ReportsWhatAnotherProgramChangedOncePerControl)
{
    ASSERT_EQ(events->follow(kUnit, kBrightness), UsbError::Ok);
    ASSERT_EQ(events->follow(kTerminal, kPanTilt), UsbError::Ok);
    EXPECT_FALSE(pollsReady());

    setElsewhere(V4L2_CID_BRIGHTNESS, 10);
    setElsewhere(V4L2_CID_BRIGHTNESS, 20);
    setElsewhere(V4L2_CID_PAN_ABSOLUTE, 3600);
    setElsewhere(V4L2_CID_TILT_ABSOLUTE, 7200);
    setElsewhere(V4L2_CID_CONTRAST, 5); // not followed
    EXPECT_TRUE(pollsReady());

    EXPECT_EQ(take(), (std::vector<Change>{{kUnit, kBrightness}, {kTerminal, kPanTilt}}));
    EXPECT_FALSE(pollsReady()) << "every event was taken";
    EXPECT_TRUE(take().empty());
}

TEST_F(V4l2ControlEventsTest, OurOwnChangesAndNewRangesAreNotReported)
{
    ASSERT_EQ(events->follow(kUnit, kBrightness), UsbError::Ok);
    // A set through the camera's own transport, on the same opened node.
    V4l2Interface transport(ours, entities, 0);
    uint8_t payload[2] = {7, 0};
    UsbDevRequest request;
    request.bmRequestType = 0x21;
    request.bRequest = 0x01;
    request.wValue = uint16_t(kBrightness << 8);
    request.wIndex = uint16_t(kUnit << 8);
    request.wLength = 2;
    request.pData = payload;
    ASSERT_EQ(transport.controlRequest(request), UsbError::Ok);
    ours->queueControlEvent(V4L2_CID_BRIGHTNESS, V4L2_EVENT_CTRL_CH_RANGE);
    EXPECT_TRUE(take().empty());

    // An automatic mode making the control inactive is a change of its flags.
    ours->queueControlEvent(V4L2_CID_BRIGHTNESS, V4L2_EVENT_CTRL_CH_FLAGS);
    EXPECT_EQ(take(), (std::vector<Change>{{kUnit, kBrightness}}));
}

TEST_F(V4l2ControlEventsTest, AnUnpluggedCameraWakesThePollerAndEndsTheEvents)
{
    ASSERT_EQ(events->follow(kUnit, kBrightness), UsbError::Ok);
    driver->unplug();
    EXPECT_TRUE(pollsReady());
    take(UsbError::NoDevice);
    EXPECT_EQ(events->follow(kUnit, kContrast), UsbError::NoDevice);
}

} // namespace
