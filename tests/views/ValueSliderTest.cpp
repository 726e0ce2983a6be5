#include "views/ValueSlider.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

struct DisplayCase {
    const char* name;
    float minimum, maximum, value;
    bool enabled;
    int expectedLow, expectedHigh, expectedPosition;
    bool expectedEnabled;
};

void PrintTo(const DisplayCase& c, std::ostream* os)
{
    *os << c.name;
}

class ValueSliderDisplay : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(ValueSliderDisplay, ShowsTheModelWithoutEmitting)
{
    const auto& c = GetParam();
    ValueSlider slider;
    QSignalSpy set(&slider, &ValueSlider::valueSet);

    slider.display(c.minimum, c.maximum, c.value, c.enabled);

    EXPECT_EQ(slider.minimum(), c.expectedLow);
    EXPECT_EQ(slider.maximum(), c.expectedHigh);
    EXPECT_EQ(slider.value(), c.expectedPosition);
    EXPECT_EQ(slider.isEnabled(), c.expectedEnabled);
    EXPECT_EQ(set.count(), 0);
}

constexpr int intMax = std::numeric_limits<int>::max();

INSTANTIATE_TEST_SUITE_P(
    Cases, ValueSliderDisplay,
    ::testing::Values(
        DisplayCase{"ordinary", -64, 64, 12, true, -64, 64, 12, true},
        DisplayCase{"disabledByCaller", 0, 255, 128, false, 0, 255, 128, false},
        DisplayCase{"emptyRangeCannotMove", 5, 5, 5, true, 5, 5, 5, true},
        DisplayCase{"minimumAboveMaximumRestsDisabledAtMinimum", 10, 2, 7, true, 10, 10, 10, false},
        DisplayCase{"valueOutsideRangeIsClamped", 0, 100, 250, true, 0, 100, 100, true},
        DisplayCase{"fourByteBoundsArePinned", 1, 4294967295.0f, 3e9f, true, 1, intMax, intMax, true},
        DisplayCase{"nanMaximumHasNoRange", 3, std::nanf(""), 4, true, 3, 3, 3, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ValueSlider, EveryPositionPassedWhileMovingIsReportedOnce)
{
    ValueSlider slider;
    slider.display(0, 100, 10, true);
    QSignalSpy set(&slider, &ValueSlider::valueSet);

    slider.setFocus();
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(&slider, Qt::Key_Right);

    ASSERT_EQ(set.count(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(set.at(i).at(0).toFloat(), 11.0f + i);
}

TEST(ValueSlider, IsFramedTo300By15)
{
    ValueSlider slider;
    slider.show();
    EXPECT_EQ(slider.size(), QSize(300, 15));
}

} // namespace
