#include "support/FakeV4l2Driver.h"

#include "platform/v4l2/V4l2Interface.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint8_t kTerminal = 1; // camera (input) terminal
constexpr uint8_t kUnit = 2;     // processing unit
constexpr uint8_t kExtension = 4;
constexpr uint8_t kInterfaceNumber = 0;

constexpr uint8_t kSetCur = 0x01, kGetCur = 0x81, kGetMin = 0x82, kGetMax = 0x83, kGetRes = 0x84, kGetLen = 0x85,
                  kGetInfo = 0x86, kGetDef = 0x87;

using Bytes = std::vector<uint8_t>;

class V4l2InterfaceTest : public ::testing::Test {
protected:
    V4l2InterfaceTest()
    {
        VideoControlEntities entities;
        entities.add(kTerminal, VideoControlEntities::Kind::inputTerminal);
        entities.add(kUnit, VideoControlEntities::Kind::processingUnit);
        entities.add(kExtension, VideoControlEntities::Kind::other);
        transport = std::make_unique<V4l2Interface>(std::make_shared<FakeV4l2Ioctl>(driver), entities, kInterfaceNumber);
    }

    UsbError get(uint8_t code, uint8_t unit, uint8_t selector, uint16_t length, Bytes& answer)
    {
        Bytes buffer(length, 0xAA);
        UsbDevRequest request;
        request.bmRequestType = 0xA1;
        request.bRequest = code;
        request.wValue = uint16_t(selector << 8);
        request.wIndex = uint16_t(unit << 8 | kInterfaceNumber);
        request.wLength = length;
        request.pData = buffer.data();
        const UsbError result = transport->controlRequest(request);
        if (result != UsbError::Ok) {
            EXPECT_EQ(request.wLenDone, 0u);
            EXPECT_EQ(buffer, Bytes(length, 0xAA)) << "a failed request must not write the buffer";
        }
        buffer.resize(request.wLenDone);
        answer = buffer;
        return result;
    }
    Bytes get(uint8_t code, uint8_t unit, uint8_t selector, uint16_t length)
    {
        Bytes answer;
        EXPECT_EQ(get(code, unit, selector, length, answer), UsbError::Ok);
        return answer;
    }
    UsbError set(uint8_t unit, uint8_t selector, Bytes payload)
    {
        UsbDevRequest request;
        request.bmRequestType = 0x21;
        request.bRequest = kSetCur;
        request.wValue = uint16_t(selector << 8);
        request.wIndex = uint16_t(unit << 8 | kInterfaceNumber);
        request.wLength = uint16_t(payload.size());
        request.pData = payload.data();
        return transport->controlRequest(request);
    }

    std::shared_ptr<FakeV4l2Driver> driver = std::make_shared<FakeV4l2Driver>();
    std::unique_ptr<V4l2Interface> transport;
};

// Every UVC control the kernel driver maps to one V4L2 control, with its wire length.
struct MappedControl {
    const char* name;
    uint8_t unit;
    uint8_t selector;
    uint32_t controlId;
    uint16_t length;
};
const MappedControl kMappedControls[] = {
    {"aePriority", kTerminal, 0x03, V4L2_CID_EXPOSURE_AUTO_PRIORITY, 1},
    {"exposureTimeAbsolute", kTerminal, 0x04, V4L2_CID_EXPOSURE_ABSOLUTE, 4},
    {"focusAbsolute", kTerminal, 0x06, V4L2_CID_FOCUS_ABSOLUTE, 2},
    {"focusAuto", kTerminal, 0x08, V4L2_CID_FOCUS_AUTO, 1},
    {"irisAbsolute", kTerminal, 0x09, V4L2_CID_IRIS_ABSOLUTE, 2},
    {"zoomAbsolute", kTerminal, 0x0B, V4L2_CID_ZOOM_ABSOLUTE, 2},
    {"privacy", kTerminal, 0x11, V4L2_CID_PRIVACY, 1},
    {"backlightCompensation", kUnit, 0x01, V4L2_CID_BACKLIGHT_COMPENSATION, 2},
    {"brightness", kUnit, 0x02, V4L2_CID_BRIGHTNESS, 2},
    {"contrast", kUnit, 0x03, V4L2_CID_CONTRAST, 2},
    {"gain", kUnit, 0x04, V4L2_CID_GAIN, 2},
    {"powerLineFrequency", kUnit, 0x05, V4L2_CID_POWER_LINE_FREQUENCY, 1},
    {"hue", kUnit, 0x06, V4L2_CID_HUE, 2},
    {"saturation", kUnit, 0x07, V4L2_CID_SATURATION, 2},
    {"sharpness", kUnit, 0x08, V4L2_CID_SHARPNESS, 2},
    {"gamma", kUnit, 0x09, V4L2_CID_GAMMA, 2},
    {"whiteBalanceTemperature", kUnit, 0x0A, V4L2_CID_WHITE_BALANCE_TEMPERATURE, 2},
    {"whiteBalanceTemperatureAuto", kUnit, 0x0B, V4L2_CID_AUTO_WHITE_BALANCE, 1},
    {"hueAuto", kUnit, 0x10, V4L2_CID_HUE_AUTO, 1},
};

void PrintTo(const MappedControl& c, std::ostream* os) { *os << c.name; }

class MappedControlTest : public V4l2InterfaceTest, public ::testing::WithParamInterface<MappedControl> {};

TEST_P(MappedControlTest, AnswersEveryRequestFromItsOwnV4l2Control)
{
    const MappedControl c = GetParam();
    // A range that fits the wire length, with distinct values so a mix-up shows.
    FakeV4l2Driver::Control control;
    if (c.length == 1) {
        control = {V4L2_CTRL_TYPE_INTEGER, 0, 3, 1, 1, 0, 2, {}};
    } else {
        control = {V4L2_CTRL_TYPE_INTEGER, 10, 40000, 5, 300, 0, 1234, {}};
    }
    driver->add(c.controlId, control);

    const auto le = [&](int64_t v) {
        Bytes b(c.length);
        for (std::size_t i = 0; i < b.size(); ++i)
            b[i] = uint8_t(uint64_t(v) >> (8 * i));
        return b;
    };
    EXPECT_EQ(get(kGetInfo, c.unit, c.selector, 1), Bytes{0x03});
    EXPECT_EQ(get(kGetMin, c.unit, c.selector, c.length), le(control.minimum));
    EXPECT_EQ(get(kGetMax, c.unit, c.selector, c.length), le(control.maximum));
    EXPECT_EQ(get(kGetRes, c.unit, c.selector, c.length), le(int64_t(control.step)));
    EXPECT_EQ(get(kGetDef, c.unit, c.selector, c.length), le(control.defaultValue));
    EXPECT_EQ(get(kGetCur, c.unit, c.selector, c.length), le(control.value));

    const int64_t newValue = c.length == 1 ? 3 : 39999;
    ASSERT_EQ(set(c.unit, c.selector, le(newValue)), UsbError::Ok);
    EXPECT_EQ(driver->controls[c.controlId].value, newValue);
    ASSERT_EQ(driver->setCalls.size(), 1u);
    EXPECT_EQ(driver->setCalls[0].size(), 1u);
}

TEST_P(MappedControlTest, StallsWhenTheDriverDoesNotOfferIt)
{
    const MappedControl c = GetParam();
    // Every other control is there: a request must not reach a neighbour's V4L2 control.
    for (const auto& other : kMappedControls) {
        if (other.controlId != c.controlId)
            driver->add(other.controlId);
    }
    Bytes answer;
    for (uint8_t code : {kGetInfo, kGetCur, kGetMin, kGetMax, kGetRes, kGetDef})
        EXPECT_EQ(get(code, c.unit, c.selector, c.length, answer), UsbError::Stall) << std::hex << int(code);
    EXPECT_EQ(set(c.unit, c.selector, Bytes(c.length, 0)), UsbError::Stall);
    EXPECT_TRUE(driver->setCalls.empty());
}

INSTANTIATE_TEST_SUITE_P(EveryMappedControl, MappedControlTest, ::testing::ValuesIn(kMappedControls),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(V4l2InterfaceTest, ControlsWithoutAV4l2CounterpartStallWithoutTouchingTheDriver)
{
    for (const auto& c : kMappedControls)
        driver->add(c.controlId);
    driver->add(V4L2_CID_EXPOSURE_AUTO, {V4L2_CTRL_TYPE_MENU, 0, 3, 1, 0, 0, 0, {0, 1, 2, 3}});
    const struct {
        uint8_t unit, selector;
    } unmapped[] = {
        {kTerminal, 0x01},  // scanning mode
        {kTerminal, 0x05},  // exposure time (relative)
        {kTerminal, 0x0F},  // roll (absolute)
        {kTerminal, 0x02 + 0x20}, // no such selector
        {kUnit, 0x0C},      // white balance component
        {kUnit, 0x13},      // contrast, auto
        {kUnit, 0x00},      // control undefined
        {kTerminal, 0x07 - 0x05}, // processing-unit brightness's selector... on the terminal it is AE mode
        {kExtension, 0x02}, // an extension unit's selector 2 is not brightness
        {9, 0x02},          // an ID no descriptor declares
    };
    Bytes answer;
    for (const auto& u : unmapped) {
        if (u.unit == kTerminal && u.selector == 0x02)
            continue; // AE mode is mapped; kept in the list only to document the unit matters
        driver->calls = 0;
        EXPECT_EQ(get(kGetCur, u.unit, u.selector, 2, answer), UsbError::Stall) << int(u.unit) << "/" << int(u.selector);
        EXPECT_EQ(set(u.unit, u.selector, Bytes(2, 0)), UsbError::Stall);
        EXPECT_EQ(driver->calls, 0);
    }
}

// Values travel as two's complement, little-endian, at the control's wire length; a SET_CUR
// payload is sign-extended only where the driver's range is signed.
struct EncodingCase {
    const char* name;
    uint32_t controlId;
    uint8_t unit, selector;
    int64_t minimum, maximum, value;
    Bytes wire;
};
const EncodingCase kEncodings[] = {
    {"negativeBrightness", V4L2_CID_BRIGHTNESS, kUnit, 0x02, -64, 64, -5, {0xFB, 0xFF}},
    {"brightnessLowestBound", V4L2_CID_BRIGHTNESS, kUnit, 0x02, -64, 64, -64, {0xC0, 0xFF}},
    {"positiveBrightness", V4L2_CID_BRIGHTNESS, kUnit, 0x02, -64, 64, 64, {0x40, 0x00}},
    {"negativeHue", V4L2_CID_HUE, kUnit, 0x06, -180, 180, -180, {0x4C, 0xFF}},
    {"unsignedTwoByteTop", V4L2_CID_SATURATION, kUnit, 0x07, 0, 65535, 65535, {0xFF, 0xFF}},
    {"unsignedTwoByte", V4L2_CID_GAIN, kUnit, 0x04, 0, 255, 200, {0xC8, 0x00}},
    {"oneByteMenu", V4L2_CID_POWER_LINE_FREQUENCY, kUnit, 0x05, 0, 3, 2, {0x02}},
    {"oneByteSigned", V4L2_CID_POWER_LINE_FREQUENCY, kUnit, 0x05, -1, 3, -1, {0xFF}},
    {"oneByteUnsignedTop", V4L2_CID_EXPOSURE_AUTO_PRIORITY, kTerminal, 0x03, 0, 255, 255, {0xFF}},
    {"fourByteExposure", V4L2_CID_EXPOSURE_ABSOLUTE, kTerminal, 0x04, 3, 2047, 2047, {0xFF, 0x07, 0x00, 0x00}},
    {"fourByteAllBytes", V4L2_CID_EXPOSURE_ABSOLUTE, kTerminal, 0x04, 1, 0x7FFFFFFF, 0x12345678, {0x78, 0x56, 0x34, 0x12}},
    {"twoByteZoomHigh", V4L2_CID_ZOOM_ABSOLUTE, kTerminal, 0x0B, 0, 0xFFFF, 0x8001, {0x01, 0x80}},
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

class EncodingTest : public V4l2InterfaceTest, public ::testing::WithParamInterface<EncodingCase> {};

TEST_P(EncodingTest, ReadsAndWritesTheWireBytes)
{
    const EncodingCase c = GetParam();
    driver->add(c.controlId, {V4L2_CTRL_TYPE_INTEGER, c.minimum, c.maximum, 1, c.minimum, 0, c.value, {}});
    EXPECT_EQ(get(kGetCur, c.unit, c.selector, uint16_t(c.wire.size())), c.wire);

    driver->controls[c.controlId].value = 0;
    ASSERT_EQ(set(c.unit, c.selector, c.wire), UsbError::Ok);
    EXPECT_EQ(driver->controls[c.controlId].value, c.value);
}

INSTANTIATE_TEST_SUITE_P(SignedAndUnsigned, EncodingTest, ::testing::ValuesIn(kEncodings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(V4l2InterfaceTest, RefusesOutOfRangeValuesAsTheCameraWouldInsteadOfLettingTheDriverClamp)
{
    driver->add(V4L2_CID_BRIGHTNESS, {V4L2_CTRL_TYPE_INTEGER, -64, 64, 1, 0, 0, 0, {}});
    driver->add(V4L2_CID_GAIN, {V4L2_CTRL_TYPE_INTEGER, 0, 100, 1, 0, 0, 7, {}});
    EXPECT_EQ(set(kUnit, 0x02, {0x41, 0x00}), UsbError::Stall); // 65
    EXPECT_EQ(set(kUnit, 0x02, {0xBF, 0xFF}), UsbError::Stall); // -65
    EXPECT_EQ(set(kUnit, 0x04, {0xFF, 0xFF}), UsbError::Stall); // 65535, not -1
    EXPECT_TRUE(driver->setCalls.empty());
    EXPECT_EQ(driver->controls[V4L2_CID_GAIN].value, 7);
}

TEST_F(V4l2InterfaceTest, ReadsShorterOrLongerThanTheControlGiveTheCamerasBytes)
{
    driver->add(V4L2_CID_BRIGHTNESS, {V4L2_CTRL_TYPE_INTEGER, -64, 64, 1, 0, 0, -2, {}});
    EXPECT_EQ(get(kGetCur, kUnit, 0x02, 1), Bytes{0xFE});
    EXPECT_EQ(get(kGetCur, kUnit, 0x02, 8), (Bytes{0xFE, 0xFF})) << "a camera sends no more than the control's length";
    EXPECT_EQ(get(kGetInfo, kUnit, 0x02, 4), Bytes{0x03});
    EXPECT_EQ(get(kGetLen, kUnit, 0x02, 2), (Bytes{0x02, 0x00}));
}

// The V4L2 auto-exposure menu and the UVC mode bitmap name the modes differently.
TEST_F(V4l2InterfaceTest, ExposureModeMenuIndexAndBitmapCorrespond)
{
    const struct {
        int64_t menuIndex;
        uint8_t bitmap;
    } modes[] = {{V4L2_EXPOSURE_AUTO, 0x02}, {V4L2_EXPOSURE_MANUAL, 0x01},
                 {V4L2_EXPOSURE_SHUTTER_PRIORITY, 0x04}, {V4L2_EXPOSURE_APERTURE_PRIORITY, 0x08}};
    auto& control = driver->add(V4L2_CID_EXPOSURE_AUTO, {V4L2_CTRL_TYPE_MENU, 0, 3, 1, 0, 0, 0, {0, 1, 2, 3}});
    for (const auto& m : modes) {
        control.value = m.menuIndex;
        control.defaultValue = m.menuIndex;
        EXPECT_EQ(get(kGetCur, kTerminal, 0x02, 1), Bytes{m.bitmap});
        EXPECT_EQ(get(kGetDef, kTerminal, 0x02, 1), Bytes{m.bitmap});
        control.value = -1;
        ASSERT_EQ(set(kTerminal, 0x02, {m.bitmap}), UsbError::Ok);
        EXPECT_EQ(control.value, m.menuIndex);
    }
}

TEST_F(V4l2InterfaceTest, ExposureModeRefusesValuesThatNameNoSingleMode)
{
    auto& control = driver->add(V4L2_CID_EXPOSURE_AUTO, {V4L2_CTRL_TYPE_MENU, 0, 3, 1, 0, 0, 1, {0, 1, 2, 3}});
    for (uint8_t bitmap : {0x00, 0x03, 0x10, 0x80})
        EXPECT_EQ(set(kTerminal, 0x02, {bitmap}), UsbError::Stall) << int(bitmap);
    // A mode outside the driver's menu range (a camera with only manual and aperture priority).
    control.minimum = 1;
    EXPECT_EQ(set(kTerminal, 0x02, {0x02}), UsbError::Stall);
    EXPECT_TRUE(driver->setCalls.empty());
    // The mode control has no range, only its set of modes.
    Bytes answer;
    EXPECT_EQ(get(kGetMin, kTerminal, 0x02, 1, answer), UsbError::Stall);
    EXPECT_EQ(get(kGetMax, kTerminal, 0x02, 1, answer), UsbError::Stall);
}

TEST_F(V4l2InterfaceTest, ExposureModeResolutionIsTheBitmapOfTheModesTheDriverOffers)
{
    const struct {
        int64_t minimum, maximum;
        std::set<uint32_t> items;
        uint8_t bitmap;
    } cases[] = {
        {0, 3, {0, 1, 2, 3}, 0x0F},
        {1, 3, {1, 3}, 0x09}, // manual and aperture priority: what many webcams offer
        {0, 1, {0, 1}, 0x03},
        {1, 1, {1}, 0x01},
    };
    for (const auto& c : cases) {
        driver->add(V4L2_CID_EXPOSURE_AUTO, {V4L2_CTRL_TYPE_MENU, c.minimum, c.maximum, 1, c.maximum, 0, c.maximum, c.items});
        EXPECT_EQ(get(kGetRes, kTerminal, 0x02, 1), Bytes{c.bitmap});
    }
}

TEST_F(V4l2InterfaceTest, PanAndTiltTravelAsOneEightBytePayload)
{
    auto& pan = driver->add(V4L2_CID_PAN_ABSOLUTE, {V4L2_CTRL_TYPE_INTEGER, -648000, 648000, 3600, 0, 0, 72000, {}});
    auto& tilt = driver->add(V4L2_CID_TILT_ABSOLUTE, {V4L2_CTRL_TYPE_INTEGER, -324000, 324000, 3600, 0, 0, -36000, {}});

    EXPECT_EQ(get(kGetInfo, kTerminal, 0x0D, 1), Bytes{0x03});
    EXPECT_EQ(get(kGetCur, kTerminal, 0x0D, 8), (Bytes{0x40, 0x19, 0x01, 0x00, 0x60, 0x73, 0xFF, 0xFF}));
    EXPECT_EQ(get(kGetMin, kTerminal, 0x0D, 8), (Bytes{0xC0, 0x1C, 0xF6, 0xFF, 0x60, 0x0E, 0xFB, 0xFF}));
    EXPECT_EQ(get(kGetMax, kTerminal, 0x0D, 8), (Bytes{0x40, 0xE3, 0x09, 0x00, 0xA0, 0xF1, 0x04, 0x00}));
    EXPECT_EQ(get(kGetRes, kTerminal, 0x0D, 8), (Bytes{0x10, 0x0E, 0x00, 0x00, 0x10, 0x0E, 0x00, 0x00}));
    EXPECT_EQ(get(kGetDef, kTerminal, 0x0D, 8), Bytes(8, 0x00));

    // pan -36000, tilt 18000: the negative pan must not reach the tilt bytes.
    ASSERT_EQ(set(kTerminal, 0x0D, {0x60, 0x73, 0xFF, 0xFF, 0x50, 0x46, 0x00, 0x00}), UsbError::Ok);
    EXPECT_EQ(pan.value, -36000);
    EXPECT_EQ(tilt.value, 18000);
    ASSERT_EQ(driver->setCalls.size(), 1u) << "both halves in one call: one SET_CUR reaches the camera";
    ASSERT_EQ(driver->setCalls[0].size(), 2u);

    // tilt 360000 is beyond the tilt range although it would fit the pan range
    EXPECT_EQ(set(kTerminal, 0x0D, {0, 0, 0, 0, 0x40, 0x7E, 0x05, 0x00}), UsbError::Stall);
    EXPECT_EQ(set(kTerminal, 0x0D, {0x60, 0x73, 0xFF, 0xFF}), UsbError::Stall) << "half a payload";
    EXPECT_EQ(driver->setCalls.size(), 1u);

    driver->controls.erase(V4L2_CID_TILT_ABSOLUTE);
    Bytes answer;
    EXPECT_EQ(get(kGetInfo, kTerminal, 0x0D, 1, answer), UsbError::Stall) << "pan alone is not the pan/tilt control";
}

TEST_F(V4l2InterfaceTest, InfoReflectsTheDriversFlags)
{
    const struct {
        uint32_t flags;
        UsbError result;
        uint8_t info;
    } cases[] = {
        {0, UsbError::Ok, 0x03},
        {V4L2_CTRL_FLAG_INACTIVE, UsbError::Ok, 0x07}, // governed by an automatic mode
        {V4L2_CTRL_FLAG_READ_ONLY, UsbError::Ok, 0x01},
        {V4L2_CTRL_FLAG_WRITE_ONLY, UsbError::Ok, 0x02},
        {V4L2_CTRL_FLAG_VOLATILE, UsbError::Ok, 0x0B},
        {V4L2_CTRL_FLAG_DISABLED, UsbError::Stall, 0},
    };
    for (const auto& c : cases) {
        driver->add(V4L2_CID_WHITE_BALANCE_TEMPERATURE, {V4L2_CTRL_TYPE_INTEGER, 2800, 6500, 10, 4600, c.flags, 4600, {}});
        Bytes answer;
        ASSERT_EQ(get(kGetInfo, kUnit, 0x0A, 1, answer), c.result) << c.flags;
        if (c.result == UsbError::Ok) {
            EXPECT_EQ(answer, Bytes{c.info}) << c.flags;
        }
    }
    driver->add(V4L2_CID_WHITE_BALANCE_TEMPERATURE, {V4L2_CTRL_TYPE_INTEGER, 2800, 6500, 10, 4600, V4L2_CTRL_FLAG_READ_ONLY, 4600, {}});
    EXPECT_EQ(set(kUnit, 0x0A, {0x10, 0x0E}), UsbError::Stall);
    EXPECT_TRUE(driver->setCalls.empty());
}

TEST_F(V4l2InterfaceTest, DriverErrorsBecomeFailedRequests)
{
    using Op = FakeV4l2Driver::Op;
    const struct {
        Op op;
        int error;
        bool isSet;
        UsbError expected;
    } cases[] = {
        {Op::queryControl, EINVAL, false, UsbError::Stall},
        {Op::queryControl, ENODEV, false, UsbError::NoDevice},
        {Op::queryControl, ETIMEDOUT, true, UsbError::Timeout},
        {Op::getControls, EIO, false, UsbError::Io},
        {Op::getControls, ENODEV, false, UsbError::NoDevice},
        {Op::getControls, EACCES, false, UsbError::Access},
        {Op::getControls, EPIPE, false, UsbError::Stall},
        {Op::setControls, EACCES, true, UsbError::Access}, // e.g. a manual value under its automatic mode
        {Op::setControls, ERANGE, true, UsbError::Stall},
        {Op::setControls, EINVAL, true, UsbError::Stall},
        {Op::setControls, EIO, true, UsbError::Io},
        {Op::setControls, EBUSY, true, UsbError::Busy},
        {Op::setControls, ENODEV, true, UsbError::NoDevice},
    };
    driver->add(V4L2_CID_CONTRAST, {V4L2_CTRL_TYPE_INTEGER, 0, 255, 1, 32, 0, 32, {}});
    for (const auto& c : cases) {
        driver->failures = {{c.op, c.error}};
        Bytes answer;
        const UsbError result = c.isSet ? set(kUnit, 0x03, {0x10, 0x00}) : get(kGetCur, kUnit, 0x03, 2, answer);
        EXPECT_EQ(result, c.expected) << "errno " << c.error;
        EXPECT_EQ(driver->controls[V4L2_CID_CONTRAST].value, 32);
    }
}

TEST_F(V4l2InterfaceTest, MalformedRequestsFailWithoutReachingTheDriver)
{
    driver->add(V4L2_CID_BRIGHTNESS, {V4L2_CTRL_TYPE_INTEGER, -64, 64, 1, 0, 0, 5, {}});
    uint8_t buffer[8] = {};
    const struct {
        const char* what;
        uint8_t bmRequestType, bRequest;
        uint16_t wIndex, wLength;
        bool withData;
        UsbError expected;
    } cases[] = {
        {"SET code on an IN request", 0xA1, kSetCur, kUnit << 8, 2, true, UsbError::Stall},
        {"GET code on an OUT request", 0x21, kGetCur, kUnit << 8, 2, true, UsbError::Stall},
        {"standard request", 0x80, 0x06, kUnit << 8, 2, true, UsbError::Stall},
        {"endpoint recipient", 0xA2, kGetCur, kUnit << 8, 2, true, UsbError::Stall},
        {"another interface", 0xA1, kGetCur, kUnit << 8 | 1, 2, true, UsbError::Stall},
        {"no data phase", 0xA1, kGetCur, kUnit << 8, 0, true, UsbError::InvalidParam},
        {"no buffer", 0xA1, kGetCur, kUnit << 8, 2, false, UsbError::InvalidParam},
        {"SET_CUR shorter than the control", 0x21, kSetCur, kUnit << 8, 1, true, UsbError::Stall},
        {"SET_CUR longer than the control", 0x21, kSetCur, kUnit << 8, 4, true, UsbError::Stall},
    };
    for (const auto& c : cases) {
        UsbDevRequest request;
        request.bmRequestType = c.bmRequestType;
        request.bRequest = c.bRequest;
        request.wValue = 0x02 << 8;
        request.wIndex = c.wIndex;
        request.wLength = c.wLength;
        request.pData = c.withData ? buffer : nullptr;
        EXPECT_EQ(transport->controlRequest(request), c.expected) << c.what;
        EXPECT_EQ(request.wLenDone, 0u) << c.what;
    }
    EXPECT_TRUE(driver->setCalls.empty());
    EXPECT_EQ(driver->controls[V4L2_CID_BRIGHTNESS].value, 5);
}

TEST_F(V4l2InterfaceTest, OpenAndCloseClaimNothing)
{
    EXPECT_EQ(transport->open(), UsbError::Ok);
    EXPECT_EQ(transport->close(), UsbError::Ok);
    EXPECT_FALSE(transport->requiresOpenAroundRequest());
    EXPECT_EQ(driver->calls, 0);
}

} // namespace
