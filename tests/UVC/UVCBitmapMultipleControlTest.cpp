/*
 * Tests two control kinds over a fake USB interface that answers scripted requests and logs each
 * setup packet. One is the auto-exposure bitmap control; the other is the pan/tilt control, which
 * packs two signed 32-bit arc-second fields into one 8-byte value. Each constructor probes the
 * camera, so the tests check the probe's requests and cached values, then clear the log before
 * checking writes. The pan/tilt control exposes tilt as its first value and pan as its second,
 * both in whole degrees. Since a write must send both fields, the tests cover how the untouched
 * half is chosen and which degree values cannot be encoded.
 */
#include "FakeUsbInterface.h"

#include "UVC/UVCBitmapControl.h"
#include "UVC/UVCMultipleIntControl.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using Bytes = std::vector<uint8_t>;
// The wire selectors that the fake's scripted answers are keyed on.
constexpr uint8_t kAeMode = rawValue(UVCCameraTerminal::aeMode);
constexpr uint8_t kPanTilt = rawValue(UVCCameraTerminal::pantiltAbsolute);

TEST(UVCBitmapControl, ReadsExactlyOneModeBitElseNotCapable)
{
    struct Case {
        std::optional<Bytes> current; // nullopt: GET_CUR stalls
        bool capable;
        BitmapValue mode;
    };
    // GET_CUR must hold exactly one of the mode bits 0x01, 0x02, 0x04 or 0x08; two bits, no bit, a
    // bit outside these, or a stalled read leave the control not capable with current manual,
    // while the default 0x02 still decodes to autoMode.
    const Case cases[] = {
        {Bytes{0x08}, true, BitmapValue::aperturePriority},
        {Bytes{0x02}, true, BitmapValue::autoMode},
        {Bytes{0x04}, true, BitmapValue::shutterPriority},
        {Bytes{0x03}, false, BitmapValue::manual}, // two bits
        {Bytes{0x00}, false, BitmapValue::manual},
        {Bytes{0x10}, false, BitmapValue::manual},
        {std::nullopt, false, BitmapValue::manual},
    };
    for (const Case& c : cases) {
        auto fake = std::make_shared<FakeUsbInterface>();
        fake->answer(UVCRequestCodes::getInfo, kAeMode, {0x03});
        fake->answer(UVCRequestCodes::getDefault, kAeMode, {0x02});
        if (c.current)
            fake->answer(UVCRequestCodes::getCurrent, kAeMode, *c.current);
        UVCBitmapControl control(fake, 1, UVCCameraTerminal::aeMode, 1, 0);
        EXPECT_EQ(control.isCapable, c.capable);
        EXPECT_EQ(control.current(), c.mode);
        EXPECT_EQ(control.defaultValue, BitmapValue::autoMode);
    }
}

TEST(UVCBitmapControl, ReadsOneByteWhateverItsLengthAndRejectsASenselessDefault)
{
    auto fake = std::make_shared<FakeUsbInterface>();
    fake->answer(UVCRequestCodes::getInfo, kAeMode, {0x03});
    fake->answer(UVCRequestCodes::getCurrent, kAeMode, {0x01, 0x01});
    fake->answer(UVCRequestCodes::getDefault, kAeMode, {0x06});
    // The control is built with length 2, yet both reads after the first request ask for one byte;
    // the default 0x06 has two bits, so it is rejected and left manual, and the control is
    // expected not to be capable.
    UVCBitmapControl control(fake, 2, UVCCameraTerminal::aeMode, 1, 0);
    ASSERT_EQ(fake->log.size(), 3u);
    EXPECT_EQ(fake->log[1].wLength, 1);
    EXPECT_EQ(fake->log[2].wLength, 1);
    EXPECT_EQ(control.current(), BitmapValue::manual);
    EXPECT_EQ(control.defaultValue, BitmapValue::manual);
    EXPECT_FALSE(control.isCapable);
}

TEST(UVCBitmapControl, AssignmentSendsTheModeBitAndCachesOnlyWhenAccepted)
{
    auto fake = std::make_shared<FakeUsbInterface>();
    fake->answer(UVCRequestCodes::getInfo, kAeMode, {0x03});
    fake->answer(UVCRequestCodes::getCurrent, kAeMode, {0x08});
    fake->answer(UVCRequestCodes::getDefault, kAeMode, {0x08});
    UVCBitmapControl control(fake, 1, UVCCameraTerminal::aeMode, 1, 0);
    fake->log.clear();

    // shutterPriority goes out as its single bit 0x04 and, once accepted, becomes the cached
    // current value.
    control.setCurrent(BitmapValue::shutterPriority);
    ASSERT_EQ(fake->log.size(), 1u);
    EXPECT_EQ(fake->log[0].data, Bytes{0x04});
    EXPECT_EQ(control.current(), BitmapValue::shutterPriority);

    // The refused SET_CUR is still logged as sent, but the cache keeps shutterPriority.
    fake->refuse(UVCRequestCodes::setCurrent, kAeMode);
    control.setCurrent(BitmapValue::manual);
    EXPECT_EQ(fake->log.size(), 2u);
    EXPECT_EQ(control.current(), BitmapValue::shutterPriority);
}

// The pan/tilt payload: pan in bytes 0-3 and tilt in bytes 4-7, each signed 32-bit little-endian
// arc seconds.
Bytes payload(int32_t pan, int32_t tilt)
{
    // Pan's four bytes come first and tilt's four follow, each least significant byte first.
    Bytes bytes = littleEndian(pan, 4);
    const Bytes high = littleEndian(tilt, 4);
    bytes.insert(bytes.end(), high.begin(), high.end());
    return bytes;
}

// The pan range is ±648000 arc seconds (±180 degrees) and the tilt range ±324000 (±90); the
// default is pan 2 and tilt -1 degree, and the resolution 1 arc second. Only the current value
// varies between tests.
std::shared_ptr<FakeUsbInterface> panTiltCamera(int32_t currentPan, int32_t currentTilt)
{
    auto fake = std::make_shared<FakeUsbInterface>();
    fake->answer(UVCRequestCodes::getInfo, kPanTilt, {0x03});
    fake->answer(UVCRequestCodes::getMinimum, kPanTilt, payload(-648000, -324000));
    fake->answer(UVCRequestCodes::getMaximum, kPanTilt, payload(648000, 324000));
    fake->answer(UVCRequestCodes::getDefault, kPanTilt, payload(7200, -3600));
    fake->answer(UVCRequestCodes::getRessolution, kPanTilt, payload(1, 1));
    fake->answer(UVCRequestCodes::getCurrent, kPanTilt, payload(currentPan, currentTilt));
    return fake;
}

TEST(UVCMultipleIntControl, ProbeStoresTiltFirstAndPanSecondInDegrees)
{
    auto fake = panTiltCamera(36000, -18000);
    UVCMultipleIntControl control(fake, 8, UVCCameraTerminal::pantiltAbsolute, 1, 0);
    // GET_INFO plus five reads (minimum, maximum, default, resolution, current); every request
    // after the first asks for the full 8 bytes.
    ASSERT_EQ(fake->log.size(), 6u);
    for (size_t i = 1; i < fake->log.size(); ++i)
        EXPECT_EQ(fake->log[i].wLength, 8);
    EXPECT_TRUE(control.isCapable);
    // Degrees are arc seconds divided by 3600: tilt -324000 gives minimum1 -90, pan 648000 gives
    // maximum2 180, default pan 7200 gives 2 and tilt -3600 gives -1, and current pan 36000 gives
    // 10 and tilt -18000 gives -5.
    EXPECT_EQ(control.minimum1, -90);
    EXPECT_EQ(control.minimum2, -180);
    EXPECT_EQ(control.maximum1, 90);
    EXPECT_EQ(control.maximum2, 180);
    EXPECT_EQ(control.defaultValue1, -1);
    EXPECT_EQ(control.defaultValue2, 2);
    EXPECT_EQ(control.resolution1, 0); // a step below one degree
    EXPECT_EQ(control.resolution2, 0);
    EXPECT_EQ(control.current1(), -5);
    EXPECT_EQ(control.current2(), 10);
}

TEST(UVCMultipleIntControl, ArcSecondsTruncateTowardZero)
{
    struct Case {
        int32_t pan, tilt;
        int64_t first, second;
    };
    // Division truncates toward zero: pan -1800 (-0.5 degree) gives 0, tilt -3600 gives -1 while
    // pan -3599 gives 0, and INT32_MIN / 3600 ≈ -596523.4 gives -596523.
    const Case cases[] = {{-1800, 1800, 0, 0},      {-5400, 5400, 1, -1},    {-3599, -3600, -1, 0},
                          {INT32_MIN, INT32_MAX, 596523, -596523}, {-1, 0, 0, 0}};
    for (const Case& c : cases) {
        auto fake = panTiltCamera(c.pan, c.tilt);
        UVCMultipleIntControl control(fake, 8, UVCCameraTerminal::pantiltAbsolute, 1, 0);
        EXPECT_EQ(control.current1(), c.first) << c.pan << " " << c.tilt;
        EXPECT_EQ(control.current2(), c.second) << c.pan << " " << c.tilt;
    }
}

TEST(UVCMultipleIntControl, CapableOnGetInfoAloneAndFailedReadsGiveZero)
{
    // Only GET_INFO is answered; the five failed reads leave their values at 0, but unlike the
    // bitmap control this one stays capable.
    auto fake = std::make_shared<FakeUsbInterface>();
    fake->answer(UVCRequestCodes::getInfo, kPanTilt, {0x03});
    UVCMultipleIntControl control(fake, 8, UVCCameraTerminal::pantiltAbsolute, 1, 0);
    EXPECT_TRUE(control.isCapable);
    EXPECT_EQ(control.minimum1, 0);
    EXPECT_EQ(control.maximum2, 0);
    EXPECT_EQ(control.current1(), 0);
}

// One write case: the cached halves are preset so that the untouched half of the payload is known
// in advance.
struct PanTiltWrite {
    const char* name;
    int64_t cachedFirst, cachedSecond; // tilt, pan in degrees
    bool writeFirst;
    int64_t degrees;
    std::optional<Bytes> sent; // nullopt: nothing may be sent
};

// gtest prints a parameter through PrintTo, so a failure names the case instead of dumping its raw
// bytes.
void PrintTo(const PanTiltWrite& c, std::ostream* os)
{
    *os << c.name;
}

class UVCMultipleIntControlWrite : public ::testing::TestWithParam<PanTiltWrite> {};

TEST_P(UVCMultipleIntControlWrite, SendsBothFieldsAndCachesOnlyTheAssignedOne)
{
    const PanTiltWrite& c = GetParam();
    auto fake = panTiltCamera(0, 0);
    UVCMultipleIntControl control(fake, 8, UVCCameraTerminal::pantiltAbsolute, 1, 0);
    // Setting the caches directly fixes the untouched half without scripting another read.
    control._current1 = c.cachedFirst;
    control._current2 = c.cachedSecond;
    fake->log.clear();

    if (c.writeFirst)
        control.setCurrent1(c.degrees);
    else
        control.setCurrent2(c.degrees);

    // When the arc seconds of the assigned value or of the cached other value do not fit a signed
    // 32-bit field, nothing is sent and both caches stay as they were.
    if (!c.sent) {
        EXPECT_TRUE(fake->log.empty());
        EXPECT_EQ(control.current1(), c.cachedFirst);
        EXPECT_EQ(control.current2(), c.cachedSecond);
        return;
    }
    ASSERT_EQ(fake->log.size(), 1u);
    // 0x01 is SET_CUR, with the full 8-byte payload.
    EXPECT_EQ(fake->log[0].bRequest, 0x01);
    EXPECT_EQ(fake->log[0].wLength, 8);
    EXPECT_EQ(fake->log[0].data, *c.sent);
    // Only the assigned field's cache takes the new degrees; the other keeps its preset value.
    EXPECT_EQ(control.current1(), c.writeFirst ? c.degrees : c.cachedFirst);
    EXPECT_EQ(control.current2(), c.writeFirst ? c.cachedSecond : c.degrees);
}

// TooLarge needs 596524 × 3600 = 2147486400, above INT32_MAX 2147483647. The INT64 extremes, whose
// products by 3600 exceed 64 bits, must be refused too. The last argument names each instance
// after its name field.
INSTANTIATE_TEST_SUITE_P(
    Payloads, UVCMultipleIntControlWrite,
    ::testing::Values(
        // pan 72000, tilt -36000
        PanTiltWrite{"TiltWithCachedPan", 0, 20, true, -10, Bytes{0x40, 0x19, 0x01, 0x00, 0x60, 0x73, 0xFF, 0xFF}},
        // pan -36000, tilt 18000: the negative pan does not spill into the tilt bytes
        PanTiltWrite{"NegativePanStaysInItsField", 0, -10, true, 5,
                     Bytes{0x60, 0x73, 0xFF, 0xFF, 0x50, 0x46, 0x00, 0x00}},
        PanTiltWrite{"PanWithCachedTilt", 5, 0, false, -10, Bytes{0x60, 0x73, 0xFF, 0xFF, 0x50, 0x46, 0x00, 0x00}},
        // 596523 degrees is the largest whose arc seconds fit 32 bits (2147482800)
        PanTiltWrite{"LargestEncodable", 0, 0, false, 596523, Bytes{0xB0, 0xFC, 0xFF, 0x7F, 0, 0, 0, 0}},
        PanTiltWrite{"SmallestEncodable", 0, 0, true, -596523, Bytes{0, 0, 0, 0, 0x50, 0x03, 0x00, 0x80}},
        PanTiltWrite{"TooLarge", 0, 0, true, 596524, std::nullopt},
        PanTiltWrite{"TooSmall", 0, 0, false, -596524, std::nullopt},
        PanTiltWrite{"Int64Max", 0, 0, true, INT64_MAX, std::nullopt},
        PanTiltWrite{"Int64Min", 0, 0, false, INT64_MIN, std::nullopt},
        PanTiltWrite{"CachedOtherValueTooLarge", 0, 1000000, true, 1, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UVCMultipleIntControl, RefusedWriteLeavesCacheAndSecondWriteCarriesOnlyAcceptedFirst)
{
    auto fake = panTiltCamera(0, 0);
    UVCMultipleIntControl control(fake, 8, UVCCameraTerminal::pantiltAbsolute, 1, 0);
    // Refusing SET_CUR makes setCurrent1(30) fail, so the cached tilt stays 0.
    fake->refuse(UVCRequestCodes::setCurrent, kPanTilt);
    control.setCurrent1(30);
    EXPECT_EQ(control.current1(), 0);

    // Once the refusal is dropped, the pan write carries the last accepted tilt, 0, not the
    // refused 30.
    fake->clearScript();
    fake->log.clear();
    control.setCurrent2(45);
    ASSERT_EQ(fake->log.size(), 1u);
    EXPECT_EQ(fake->log[0].data, payload(45 * 3600, 0)); // the refused tilt is not carried
    // writeCurrent1 reports the outcome; 1000000 degrees is beyond the ±596523 that fits, so it
    // returns false.
    EXPECT_FALSE(control.writeCurrent1(1000000));
}

// Pan and tilt travel together: setting one while the camera's value was never read must not
// send the cache's 0 for the other. The camera is asked once more; failing that, its default
// (pan 2 degrees, tilt -1 degree) goes along.
TEST(UVCMultipleIntControl, TheUntouchedHalfOfAValueNeverReadIsAskedForElseTheDefault)
{
    struct Case {
        const char* name;
        std::optional<Bytes> currentLater; // GET_CUR's answer after the probe; nullopt: it stalls still
        Bytes sent;
        int64_t cachedTilt;
    };
    const Case cases[] = {
        {"AnswersWhenAskedAgain", payload(-7200, 10800), payload(45 * 3600, 10800), 3},
        {"NeverAnswersSoTheDefaultGoes", std::nullopt, payload(45 * 3600, -3600), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto fake = panTiltCamera(0, 0);
        // The probe's GET_CUR is refused, so hasKnownValue is false and both cached halves are 0.
        fake->refuse(UVCRequestCodes::getCurrent, kPanTilt);
        UVCMultipleIntControl control(fake, 8, UVCCameraTerminal::pantiltAbsolute, 1, 0);
        ASSERT_FALSE(control.hasKnownValue);
        fake->clearScript();
        // The new script holds only GET_INFO and the chosen GET_CUR; GET_DEF is gone, so the
        // default tilt of the second case must be the one read during the probe.
        fake->answer(UVCRequestCodes::getInfo, kPanTilt, {0x03});
        if (c.currentLater)
            fake->answer(UVCRequestCodes::getCurrent, kPanTilt, *c.currentLater);
        else
            fake->refuse(UVCRequestCodes::getCurrent, kPanTilt);
        fake->log.clear();

        // The write logs one GET_CUR and then SET_CUR with pan 45 × 3600 = 162000. Tilt is the
        // camera's 10800 arc seconds (3 degrees) in the first case and the default -3600 (-1
        // degree) in the second.
        control.setCurrent2(45);

        ASSERT_EQ(fake->log.size(), 2u);
        EXPECT_EQ(fake->log[0].bRequest, 0x81) << "asked once more";
        EXPECT_EQ(fake->log[1].bRequest, 0x01);
        EXPECT_EQ(fake->log[1].data, c.sent);
        EXPECT_EQ(control.current2(), 45);
        EXPECT_EQ(control.current1(), c.cachedTilt) << "the cache holds what the camera was sent";
        EXPECT_TRUE(control.hasKnownValue);
    }
}

TEST(UVCMultipleIntControl, BytesAreMostSignificantFirst)
{
    // bytes() sends nothing, so a null interface is enough.
    UVCMultipleIntControl control(nullptr, 8, UVCCameraTerminal::pantiltAbsolute, 1, 0);
    // bytes gives the 8 bytes of a 64-bit value most significant first, with -2 in two's
    // complement. integerFromBigEndian reads a shorter array into the named type: {FF, FF, 73, 60}
    // as int32 is -36000, {1, 0} is 256, and an empty array is 0.
    EXPECT_EQ(control.bytes(0x0102030405060708LL), (std::array<uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(control.bytes(-2), (std::array<uint8_t, 8>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}));
    EXPECT_EQ(integerFromBigEndian<int32_t>(std::array<uint8_t, 4>{0xFF, 0xFF, 0x73, 0x60}), -36000);
    EXPECT_EQ(integerFromBigEndian<int32_t>(std::array<uint8_t, 2>{0x01, 0x00}), 256);
    EXPECT_EQ(integerFromBigEndian<uint16_t>(std::array<uint8_t, 0>{}), 0);
}

TEST(UVCMultipleIntControlDeathTest, MoreBytesThanTheTypeHoldsStopsTheProgram)
{
    // A source array longer than the target type ends the process instead of truncating;
    // EXPECT_DEATH runs the call in a child process and accepts any message.
    EXPECT_DEATH(integerFromBigEndian<int16_t>(std::array<uint8_t, 3>{1, 2, 3}), "");
}

} // namespace
