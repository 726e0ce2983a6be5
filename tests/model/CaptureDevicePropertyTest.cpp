/*
 * Checks how a controller's properties turn calls into UVC requests on a simulated camera.
 * ControllerFixture's open() builds the camera from a model together with its controller, and
 * sent() returns each set request that went out, with whether the camera accepted it. The number
 * table drives brightness with float values. The bool table drives automatic focus. The single
 * tests cover exposure mode, the limits read at creation, reset and write, read, the two-valued
 * pan and tilt, and a control the camera lacks.
 */
#include "ControllerFixture.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

using TestCameras::le;
using TestCameras::PU;
using TestCameras::Sent;

namespace {

// --- numeric value: Float comparison, truncation, and Floats without an integer form ---------

struct NumberCase {
    const char* name;
    int cached;                 // the camera's brightness before the set (0..255)
    float newValue;
    // Encoded as two little-endian bytes to the processing unit's selector 0x02; std::nullopt
    // means the set sends no request at all.
    std::optional<int64_t> sent; // the integer on the wire, if any request goes out
    bool accepted;
    // Also the camera's own current value afterwards, so a refused or skipped set leaves the
    // cached value in both places.
    float after;                // what the property reports afterwards
};

void PrintTo(const NumberCase& c, std::ostream* os)
{
    *os << c.name;
}

class NumberSet : public ControllerFixture, public ::testing::WithParamInterface<NumberCase> {};

// The comparison is made on the float, not on its integer part. With 10 cached, 10.7 differs and
// sends 10, while -0.0 equals 0 and sends nothing.
TEST_P(NumberSet, SendsTheIntegerPartOnlyWhenTheFloatDiffers)
{
    const auto& c = GetParam();
    auto model = TestCameras::fullModel();
    TestCameras::setMember(model, "brightness", "current", c.cached);
    open(model);
    auto brightness = controller->brightness.get();

    brightness->setValue(c.newValue);

    std::vector<Sent> expected;
    // The last member is whether the camera accepted the request; a refused request still appears
    // in sent().
    if (c.sent)
        expected.push_back({PU, 0x02, le(*c.sent, 2), c.accepted});
    EXPECT_EQ(sent(), expected);
    EXPECT_EQ(brightness->value(), c.after);
    EXPECT_EQ(camera->currentValue(PU, 0x02), c.after);
}

constexpr float inf = std::numeric_limits<float>::infinity();

// NaN, both infinities and values beyond int64_t's range (about 9.2e18, so 1e19 overflows) have no
// integer form. No request goes out and the value stays at 10.
INSTANTIATE_TEST_SUITE_P(
    Table, NumberSet,
    ::testing::Values(NumberCase{"same", 100, 100.0f, std::nullopt, false, 100.0f},
                      NumberCase{"fractionAbove", 10, 10.7f, 10, true, 10.0f},
                      NumberCase{"truncated", 10, 20.9f, 20, true, 20.0f},
                      NumberCase{"negativeHalf", 0, -0.5f, 0, true, 0.0f},
                      NumberCase{"negativeZero", 0, -0.0f, std::nullopt, false, 0.0f},
                      // -10.9 truncates toward zero; the camera refuses -10 (below its minimum 0)
                      NumberCase{"negativeRefused", 10, -10.9f, -10, false, 10.0f},
                      NumberCase{"aboveMaximumRefused", 10, 300.0f, 300, false, 10.0f},
                      NumberCase{"nan", 10, std::numeric_limits<float>::quiet_NaN(), std::nullopt, false, 10.0f},
                      NumberCase{"infinity", 10, inf, std::nullopt, false, 10.0f},
                      NumberCase{"minusInfinity", 10, -inf, std::nullopt, false, 10.0f},
                      NumberCase{"beyond64Bits", 10, 1e19f, std::nullopt, false, 10.0f},
                      NumberCase{"below64Bits", 10, -1e19f, std::nullopt, false, 10.0f}),
    [](const auto& info) { return info.param.name; });

// --- the other value kinds ---------------------------------------------------------------------

struct BoolCase {
    bool cached;
    bool newValue;
    bool sends;
};

void PrintTo(const BoolCase& c, std::ostream* os)
{
    *os << c.cached << " to " << c.newValue;
}

class BoolSet : public ControllerFixture, public ::testing::WithParamInterface<BoolCase> {};

TEST_P(BoolSet, SendsOnlyOnChange)
{
    const auto& c = GetParam();
    auto model = TestCameras::fullModel();
    // The model stores automatic focus as 0 or 1; the request is one byte to the camera terminal's
    // selector 0x08.
    TestCameras::setMember(model, "focusAuto", "current", c.cached ? 1 : 0);
    open(model);

    controller->focusAuto.get()->setValue(c.newValue);

    std::vector<Sent> expected;
    if (c.sends)
        expected.push_back({TestCameras::CT, 0x08, {uint8_t(c.newValue ? 1 : 0)}, true});
    EXPECT_EQ(sent(), expected);
    EXPECT_EQ(controller->focusAuto.get()->value(), c.newValue);
}

INSTANTIATE_TEST_SUITE_P(Table, BoolSet,
                         ::testing::Values(BoolCase{false, false, false}, BoolCase{true, true, false},
                                           BoolCase{false, true, true}, BoolCase{true, false, true}),
                         [](const auto& info) {
                             return std::string(info.param.cached ? "on" : "off") + "To" + (info.param.newValue ? "On" : "Off");
                         });

using CaptureDeviceProperty = ControllerFixture;

TEST_F(CaptureDeviceProperty, ExposureModeIsSentEvenWhenUnchanged)
{
    open();
    auto mode = controller->exposureMode.get();
    ASSERT_EQ(mode->value(), BitmapValue::shutterPriority);

    // Setting the mode it already holds is still sent, so the log shows 0x04 for shutter priority
    // and then 0x01 for manual.
    mode->setValue(BitmapValue::shutterPriority);
    mode->setValue(BitmapValue::manual);

    EXPECT_EQ(sent(), (std::vector<Sent>{{TestCameras::CT, 0x02, {0x04}, true}, {TestCameras::CT, 0x02, {0x01}, true}}));
    EXPECT_EQ(mode->value(), BitmapValue::manual);
}

TEST_F(CaptureDeviceProperty, SnapshotIsTakenAtCreationAsFloats)
{
    open();
    const auto wb = controller->whiteBalance.get();
    EXPECT_TRUE(wb->isCapable);
    EXPECT_EQ(wb->minimum, 2800.0f);
    EXPECT_EQ(wb->maximum, 6500.0f);
    EXPECT_EQ(wb->resolution, 10.0f);

    // Suffix 1 is the tilt angle, suffix 2 the pan angle.
    const auto panTilt = controller->panTiltAbsolute.get();
    EXPECT_TRUE(panTilt->isCapable);
    EXPECT_EQ(panTilt->minimum1, -90.0f);
    EXPECT_EQ(panTilt->minimum2, -180.0f);
    EXPECT_EQ(panTilt->maximum1, 90.0f);
    EXPECT_EQ(panTilt->maximum2, 180.0f);
    EXPECT_EQ(panTilt->resolution1, 1.0f);
    EXPECT_EQ(panTilt->value1(), -10.0f);
    EXPECT_EQ(panTilt->value2(), 20.0f);
    // Reading the limits and values into the snapshot sends no set request.
    EXPECT_TRUE(sent().empty());
}

TEST_F(CaptureDeviceProperty, ResetAndWriteSendWithoutComparing)
{
    auto model = TestCameras::fullModel();
    TestCameras::setMember(model, "brightness", "current", 128); // already the default
    open(model);
    auto brightness = controller->brightness.get();

    // reset sends the default 128 although brightness already is 128, and write resends the held
    // value, so both reach the wire.
    brightness->reset();
    brightness->write();

    EXPECT_EQ(sent(), (std::vector<Sent>{{PU, 0x02, le(128, 2), true}, {PU, 0x02, le(128, 2), true}}));
}

TEST_F(CaptureDeviceProperty, ReadTakesTheCamerasPresentValue)
{
    open();
    ASSERT_TRUE(camera->setCurrentValue(TestCameras::CT, 0x04, 777)); // changed behind our back
    auto exposureTime = controller->exposureTime.get();
    // The property keeps the value read at opening until read() asks the camera again.
    EXPECT_EQ(exposureTime->value(), 300.0f);

    exposureTime->read();

    EXPECT_EQ(exposureTime->value(), 777.0f);
}

TEST_F(CaptureDeviceProperty, PanTiltSetsEachValueWithItsOwnRequestTiltFirstOnReset)
{
    open(); // pan 20 deg, tilt -10 deg; defaults pan 5 deg, tilt -2 deg
    auto panTilt = controller->panTiltAbsolute.get();

    panTilt->setValue1(-10.0f); // unchanged: nothing
    // Angles travel in arc-seconds, 3600 per degree: 6.9 truncates to 6 degrees, which is 21600.
    // One request carries both angles, so pan's 20 degrees go along as 72000.
    panTilt->setValue1(6.9f);   // tilt 6 deg = 21600", pan stays 72000"
    // Two requests: first tilt to -2 degrees (-7200) with pan unchanged, then pan to 5 degrees
    // (18000).
    panTilt->reset();           // tilt to -2 deg first, then pan to 5 deg

    // Each payload holds pan, then tilt, each as four little-endian bytes.
    auto payload = [](int32_t pan, int32_t tilt) {
        auto bytes = le(pan, 4);
        const auto t = le(tilt, 4);
        bytes.insert(bytes.end(), t.begin(), t.end());
        return bytes;
    };
    EXPECT_EQ(sent(), (std::vector<Sent>{{TestCameras::CT, 0x0D, payload(72000, 21600), true},
                                         {TestCameras::CT, 0x0D, payload(72000, -7200), true},
                                         {TestCameras::CT, 0x0D, payload(18000, -7200), true}}));
    EXPECT_EQ(panTilt->value1(), -2.0f);
    EXPECT_EQ(panTilt->value2(), 5.0f);
}

TEST_F(CaptureDeviceProperty, UnsupportedControlIsNotCapableButStillForwards)
{
    auto model = TestCameras::fullModel();
    TestCameras::removeControl(model, "gain");
    open(model);
    auto gain = controller->gain.get();
    EXPECT_FALSE(gain->isCapable);
    EXPECT_EQ(gain->value(), 0.0f);

    gain->setValue(12.0f);
    gain->reset();

    // The value is forwarded (and refused); the reset has no default the camera gave to send.
    EXPECT_EQ(sent(), (std::vector<Sent>{{PU, 0x04, le(12, 2), false}}));
    // The refused set leaves the value at 0.
    EXPECT_EQ(gain->value(), 0.0f);
}

} // namespace
