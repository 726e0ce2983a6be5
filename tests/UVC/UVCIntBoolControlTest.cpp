/*
 * Tests the integer and boolean UVC controls against a scripted FakeUsbInterface. Construction
 * sends GET_INFO first and stops there if it fails, or, for an integer control, if it answers 0.
 * Integer controls then read their range; wire values are taken unsigned, and a minimum that comes
 * out above the maximum becomes 0. setCurrent always sends, but it and readCurrent change the
 * cached value only when the camera accepts or answers.
 */
#include "FakeUsbInterface.h"

#include "UVC/UVCBoolControl.h"
#include "UVC/UVCIntControl.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint8_t kBrightness = rawValue(UVCProcessingUnit::brightness);
constexpr uint8_t kWhiteBalanceAuto = rawValue(UVCProcessingUnit::whiteBalanceTemperatureAuto);

// Just the bRequest of each logged request, in order, so a test can compare the probe sequence at
// a glance.
std::vector<uint8_t> requestCodes(const FakeUsbInterface& fake)
{
    std::vector<uint8_t> codes;
    for (const auto& record : fake.log)
        codes.push_back(record.bRequest);
    return codes;
}

TEST(UVCIntControl, ProbesInfoThenRangeInOrderWithItsOwnLength)
{
    auto fake = std::make_shared<FakeUsbInterface>();
    // Minimum 10, maximum 200, resolution 5, default 100 and current 120, for a 2-byte value.
    fake->integerControl(kBrightness, 2, 10, 200, 5, 100, 120);
    UVCIntControl control(fake, 2, UVCProcessingUnit::brightness, 2, 0);

    // In UVC request codes: GET_INFO, GET_MIN, GET_DEF, GET_MAX, GET_CUR, GET_RES.
    EXPECT_EQ(requestCodes(*fake), (std::vector<uint8_t>{0x86, 0x82, 0x87, 0x83, 0x81, 0x84}));
    // Starts after GET_INFO, which is one byte; each later read uses the control's two bytes.
    for (size_t i = 1; i < fake->log.size(); ++i)
        EXPECT_EQ(fake->log[i].wLength, 2);
    EXPECT_TRUE(control.isCapable);
    EXPECT_EQ(control.minimum, 10);
    EXPECT_EQ(control.maximum, 200);
    EXPECT_EQ(control.resolution, 5);
    EXPECT_EQ(control.defaultValue, 100);
    EXPECT_EQ(control.current(), 120);
}

// What the camera reports, as wire values, and what the control makes of it.
struct RangeCase {
    const char* name;
    int length;
    std::optional<int64_t> minimum, maximum; // nullopt: that request stalls
    int64_t current;
    int64_t expectedMinimum, expectedMaximum, expectedCurrent;
    bool capable;
};

void PrintTo(const RangeCase& c, std::ostream* os)
{
    *os << c.name;
}

class UVCIntControlRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(UVCIntControlRange, CorrectsNegativeMinimumAndDecidesCapability)
{
    const RangeCase& c = GetParam();
    auto fake = std::make_shared<FakeUsbInterface>();
    // A baseline script that sets current, whose minimum and maximum answers are then overwritten
    // or made to stall.
    fake->integerControl(kBrightness, c.length, 0, 0, 1, 0, c.current);
    if (c.minimum)
        fake->answer(UVCRequestCodes::getMinimum, kBrightness, littleEndian(*c.minimum, c.length));
    else
        fake->refuse(UVCRequestCodes::getMinimum, kBrightness);
    if (c.maximum)
        fake->answer(UVCRequestCodes::getMaximum, kBrightness, littleEndian(*c.maximum, c.length));
    else
        fake->refuse(UVCRequestCodes::getMaximum, kBrightness);

    UVCIntControl control(fake, c.length, UVCProcessingUnit::brightness, 2, 0);
    EXPECT_EQ(control.minimum, c.expectedMinimum);
    EXPECT_EQ(control.maximum, c.expectedMaximum);
    EXPECT_EQ(control.current(), c.expectedCurrent);
    EXPECT_EQ(control.isCapable, c.capable);
}

// SingleValue shows that min == max leaves the control incapable, and RangeRequestsStall that
// stalled range reads give 0..0 and incapable while current is still read; -10 in two bytes is
// 0xFFF6 = 65526.
INSTANTIATE_TEST_SUITE_P(
    Ranges, UVCIntControlRange,
    ::testing::Values(
        // -64 arrives as 65472, above the maximum, and the range becomes 0..64.
        RangeCase{"SignedBrightness", 2, -64, 64, 0, 0, 64, 0, true},
        // A negative current value is not sign-extended either.
        RangeCase{"NegativeCurrent", 2, -64, 64, -10, 0, 64, 65526, true},
        RangeCase{"FullByteRange", 1, 0, 255, 128, 0, 255, 128, true},
        RangeCase{"SingleValue", 2, 1, 1, 1, 1, 1, 1, false},
        RangeCase{"RangeRequestsStall", 2, std::nullopt, std::nullopt, 5, 0, 0, 5, false},
        RangeCase{"FourByteExposure", 4, 3, 2047, 250, 3, 2047, 250, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UVCIntControl, NotCapableCameraIsAskedOnlyOnce)
{
    // Once with GET_INFO answering 0x00 and once with it stalling; either way the scripted range
    // and current are never asked for.
    for (const std::optional<Bytes>& info : {std::optional<Bytes>{Bytes{0x00}}, std::optional<Bytes>{}}) {
        auto fake = std::make_shared<FakeUsbInterface>();
        fake->integerControl(kBrightness, 2, 0, 100, 1, 50, 60);
        if (info)
            fake->answer(UVCRequestCodes::getInfo, kBrightness, *info);
        else
            fake->refuse(UVCRequestCodes::getInfo, kBrightness);
        UVCIntControl control(fake, 2, UVCProcessingUnit::brightness, 2, 0);
        EXPECT_FALSE(control.isCapable);
        EXPECT_EQ(fake->log.size(), 1u);
        EXPECT_EQ(control.maximum, 0);
        EXPECT_EQ(control.current(), 0);
    }
}

TEST(UVCIntControl, AssignmentSendsEveryTimeAndCachesOnlyWhenAccepted)
{
    auto fake = std::make_shared<FakeUsbInterface>();
    fake->integerControl(kBrightness, 2, 0, 255, 1, 128, 128);
    UVCIntControl control(fake, 2, UVCProcessingUnit::brightness, 2, 0);
    fake->log.clear();

    // -5 goes out as its 16-bit two's complement 0xFFFB, low byte first.
    control.setCurrent(128); // the value it already has still goes out
    control.setCurrent(-5);
    ASSERT_EQ(fake->log.size(), 2u);
    EXPECT_EQ(fake->log[0].data, (Bytes{0x80, 0x00}));
    EXPECT_EQ(fake->log[1].data, (Bytes{0xFB, 0xFF}));
    EXPECT_EQ(control.current(), -5);

    // The refused SET_CUR is still logged, but the cache keeps -5.
    fake->refuse(UVCRequestCodes::setCurrent, kBrightness);
    control.setCurrent(17);
    EXPECT_EQ(fake->log.size(), 3u);
    EXPECT_EQ(control.current(), -5);
}

// A periodic re-read that the camera refuses must not put 0 in the cache: the next periodic
// push would send that 0 to the camera.
TEST(UVCIntControl, ReadCurrentKeepsCacheWhenTheCameraRefuses)
{
    auto fake = std::make_shared<FakeUsbInterface>();
    fake->integerControl(kBrightness, 2, 0, 255, 1, 128, 90);
    UVCIntControl control(fake, 2, UVCProcessingUnit::brightness, 2, 0);
    ASSERT_EQ(control.current(), 90);

    fake->answer(UVCRequestCodes::getCurrent, kBrightness, {0x2A, 0x00});
    control.readCurrent();
    EXPECT_EQ(control.current(), 42);

    // A timeout error, not only a stall, also leaves 42 in place.
    fake->refuse(UVCRequestCodes::getCurrent, kBrightness, UsbError::Timeout);
    control.readCurrent();
    EXPECT_EQ(control.current(), 42);

    // An answer of 0 is a value like any other.
    fake->clearScript();
    fake->answer(UVCRequestCodes::getCurrent, kBrightness, {0x00, 0x00});
    control.readCurrent();
    EXPECT_EQ(control.current(), 0);
}

TEST(UVCBoolControl, ProbesCurrentAndDefaultAnyNonZeroIsOn)
{
    struct Case {
        Bytes current, defaultValue;
        bool enabled, defaultOn;
    };
    // Current and default bytes with what each must read as: 0x02 and 0xFF count as on, 0x00 as
    // off.
    const Case cases[] = {{{0x01}, {0x00}, true, false}, {{0x02}, {0x01}, true, true}, {{0x00}, {0xFF}, false, true}};
    for (const Case& c : cases) {
        auto fake = std::make_shared<FakeUsbInterface>();
        fake->answer(UVCRequestCodes::getInfo, kWhiteBalanceAuto, {0x03});
        fake->answer(UVCRequestCodes::getCurrent, kWhiteBalanceAuto, c.current);
        fake->answer(UVCRequestCodes::getDefault, kWhiteBalanceAuto, c.defaultValue);
        UVCBoolControl control(fake, 1, UVCProcessingUnit::whiteBalanceTemperatureAuto, 2, 0);
        EXPECT_TRUE(control.isCapable);
        EXPECT_EQ(control.isEnabled(), c.enabled);
        EXPECT_EQ(control.defaultValue, c.defaultOn);
        // GET_INFO, GET_CUR, GET_DEF: a boolean control reads no range.
        EXPECT_EQ(requestCodes(*fake), (std::vector<uint8_t>{0x86, 0x81, 0x87}));
    }
}

TEST(UVCBoolControl, CapableWithoutRangeAndNotCapableWhenInfoFails)
{
    auto fake = std::make_shared<FakeUsbInterface>();
    fake->answer(UVCRequestCodes::getInfo, kWhiteBalanceAuto, {0x01});
    UVCBoolControl capable(fake, 1, UVCProcessingUnit::whiteBalanceTemperatureAuto, 2, 0);
    EXPECT_TRUE(capable.isCapable); // reads stall, but there is no range to check
    EXPECT_FALSE(capable.isEnabled());

    auto silent = std::make_shared<FakeUsbInterface>();
    UVCBoolControl notCapable(silent, 1, UVCProcessingUnit::whiteBalanceTemperatureAuto, 2, 0);
    EXPECT_FALSE(notCapable.isCapable);
    // The silent camera stalls GET_INFO, so nothing further is sent.
    EXPECT_EQ(silent->log.size(), 1u);
}

TEST(UVCBoolControl, AssignmentSendsOneOrZeroAndCachesOnlyWhenAccepted)
{
    auto fake = std::make_shared<FakeUsbInterface>();
    fake->answer(UVCRequestCodes::getInfo, kWhiteBalanceAuto, {0x03});
    fake->answer(UVCRequestCodes::getCurrent, kWhiteBalanceAuto, {0x00});
    UVCBoolControl control(fake, 1, UVCProcessingUnit::whiteBalanceTemperatureAuto, 2, 0);
    fake->log.clear();

    // The refused write leaves isEnabled false; after clearScript the writes go through, with true
    // and false sent as 0x01 and 0x00, the refused one logged first.
    fake->refuse(UVCRequestCodes::setCurrent, kWhiteBalanceAuto);
    control.setIsEnabled(true);
    EXPECT_FALSE(control.isEnabled());

    fake->clearScript();
    control.setIsEnabled(true);
    control.setIsEnabled(false);
    ASSERT_EQ(fake->log.size(), 3u);
    EXPECT_EQ(fake->log[0].data, Bytes{0x01});
    EXPECT_EQ(fake->log[1].data, Bytes{0x01});
    EXPECT_EQ(fake->log[2].data, Bytes{0x00});
    EXPECT_FALSE(control.isEnabled());
}

TEST(UVCBoolControl, ReadCurrentKeepsCacheWhenTheCameraRefuses)
{
    auto fake = std::make_shared<FakeUsbInterface>();
    fake->answer(UVCRequestCodes::getInfo, kWhiteBalanceAuto, {0x03});
    fake->answer(UVCRequestCodes::getCurrent, kWhiteBalanceAuto, {0x01});
    UVCBoolControl control(fake, 1, UVCProcessingUnit::whiteBalanceTemperatureAuto, 2, 0);
    ASSERT_TRUE(control.isEnabled());

    // A refused re-read keeps the cached on state; a later answer of 0x00 turns it off.
    fake->refuse(UVCRequestCodes::getCurrent, kWhiteBalanceAuto);
    control.readCurrent();
    EXPECT_TRUE(control.isEnabled());

    fake->clearScript();
    fake->answer(UVCRequestCodes::getCurrent, kWhiteBalanceAuto, {0x00});
    control.readCurrent();
    EXPECT_FALSE(control.isEnabled());
}

} // namespace
