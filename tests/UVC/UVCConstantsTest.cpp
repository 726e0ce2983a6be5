/*
 * Checks the conversions between the UVC enumerations and their wire values. fromRawValue must
 * return a case only for the exact values an enumeration defines, and rawValue must give the same
 * number back. Selector must report the wire selector of either a camera-terminal or a
 * processing-unit case.
 */
#include "UVC/Selector.h"
#include "UVC/UVCBitmapControl.h"
#include "UVC/UVCConstants.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Every wire value of a byte-sized enumeration converts back to its own case, and every other
// byte to no value; a cast that let an unknown byte through would show up here.
template <typename E>
void expectExactlyTheseByteCases(const std::set<int>& known)
{
    // All 256 byte values are tried, so both the listed cases and every gap between them are
    // checked; an ASSERT failure ends only this helper call.
    for (int raw = 0; raw <= 0xFF; ++raw) {
        const auto converted = fromRawValue<E>(static_cast<uint8_t>(raw));
        if (known.count(raw)) {
            ASSERT_TRUE(converted.has_value()) << raw;
            EXPECT_EQ(rawValue(*converted), raw);
        } else {
            EXPECT_FALSE(converted.has_value()) << raw;
        }
    }
}

TEST(UVCConstants, RequestCodesConvertOnlyTheirEightBytes)
{
    // SET_CUR at 0x01 and the seven GET requests from 0x81 to 0x87.
    expectExactlyTheseByteCases<UVCRequestCodes>({0x01, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87});
    EXPECT_EQ(fromRawValue<UVCRequestCodes>(0x01), UVCRequestCodes::setCurrent);
    EXPECT_EQ(fromRawValue<UVCRequestCodes>(0x84), UVCRequestCodes::getRessolution);
}

TEST(UVCConstants, DescriptorSubtypesConvertOnlyTheUnitsTheWalkKnows)
{
    expectExactlyTheseByteCases<UVCConstants::DescriptorSubtype>({0x02, 0x04, 0x05, 0x06});
    EXPECT_EQ(fromRawValue<UVCConstants::DescriptorSubtype>(0x05), UVCConstants::DescriptorSubtype::processingUnit);
}

TEST(UVCConstants, SelectorsRunWithoutGapsAndNothingOutside)
{
    struct Case {
        int64_t raw;
        bool terminal;
        bool processing;
    };
    // Camera-terminal selectors run from 1 to 20 and processing-unit selectors from 1 to 19; -1,
    // 0, 21 and INT64_MIN fall outside, the last showing that a wide value is not narrowed into
    // range.
    const Case cases[] = {{-1, false, false}, {0, false, false}, {1, true, true},    {13, true, true},
                          {19, true, true},   {20, true, false}, {21, false, false}, {INT64_MIN, false, false}};
    for (const Case& c : cases) {
        const auto terminal = fromRawValue<UVCCameraTerminal>(c.raw);
        const auto processing = fromRawValue<UVCProcessingUnit>(c.raw);
        EXPECT_EQ(terminal.has_value(), c.terminal) << c.raw;
        EXPECT_EQ(processing.has_value(), c.processing) << c.raw;
        if (terminal) {
            EXPECT_EQ(rawValue(*terminal), c.raw);
        }
        if (processing) {
            EXPECT_EQ(rawValue(*processing), c.raw);
        }
    }
    EXPECT_EQ(fromRawValue<UVCCameraTerminal>(0x0D), UVCCameraTerminal::pantiltAbsolute);
    EXPECT_EQ(fromRawValue<UVCProcessingUnit>(0x13), UVCProcessingUnit::contrastAuto);
}

TEST(UVCConstants, SelectorValueIsTheWireSelectorOfEitherUnit)
{
    EXPECT_EQ(Selector(UVCCameraTerminal::zoomAbsolute).selectorValue(), 11);
    EXPECT_EQ(Selector(UVCCameraTerminal::pantiltAbsolute).selectorValue(), 13);
    EXPECT_EQ(Selector(UVCProcessingUnit::brightness).selectorValue(), 2);
    EXPECT_EQ(Selector(UVCProcessingUnit::contrastAuto).selectorValue(), 19);
}

TEST(UVCConstants, BitmapModesAreSingleBitsOnly)
{
    // Only 1, 2, 4 and 8 convert. 3, 5, 6, 7 and 12 mix bits, 9 and 16 fall outside, and 0x101
    // shows the value is not cut to its low byte, which would read as manual.
    for (int64_t raw : {-1LL, 0LL, 3LL, 5LL, 6LL, 7LL, 9LL, 12LL, 16LL, 0x101LL})
        EXPECT_FALSE(fromRawValue<BitmapValue>(raw).has_value()) << raw;
    EXPECT_EQ(fromRawValue<BitmapValue>(1), BitmapValue::manual);
    EXPECT_EQ(fromRawValue<BitmapValue>(2), BitmapValue::autoMode);
    EXPECT_EQ(fromRawValue<BitmapValue>(4), BitmapValue::shutterPriority);
    EXPECT_EQ(fromRawValue<BitmapValue>(8), BitmapValue::aperturePriority);
}

} // namespace
