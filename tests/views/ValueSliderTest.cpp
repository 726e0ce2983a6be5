#include "views/ValueSlider.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QLocale>
#include <QTest>
#include <QToolTip>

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

// Arrow keys move one step of the camera's resolution, Page Up/Down a tenth of the range in
// whole steps; each key press sets one value.
struct KeyCase {
    const char* name;
    float minimum, maximum, resolution, start;
    Qt::Key key;
    float expected;
};

class ValueSliderKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ValueSliderKeys, MoveByTheCamerasStepsAndATenthOfTheRange)
{
    const auto& c = GetParam();
    ValueSlider slider;
    slider.display(c.minimum, c.maximum, c.start, true, c.resolution);
    QSignalSpy set(&slider, &ValueSlider::valueSet);

    QTest::keyClick(&slider, c.key);

    ASSERT_EQ(set.count(), 1);
    EXPECT_EQ(set.at(0).at(0).toFloat(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ValueSliderKeys,
    ::testing::Values(KeyCase{"arrowMovesOneResolutionStep", 0, 255, 1, 100, Qt::Key_Right, 101},
                      KeyCase{"arrowMovesACoarseResolution", 2800, 6500, 10, 4600, Qt::Key_Right, 4610},
                      KeyCase{"arrowLeftMovesDown", 2800, 6500, 10, 4600, Qt::Key_Left, 4590},
                      KeyCase{"pageIsATenthOfTheRange", 0, 255, 1, 100, Qt::Key_PageUp, 125},
                      KeyCase{"pageOfAWideRange", 3, 2047, 1, 3, Qt::Key_PageUp, 207},
                      KeyCase{"pageInWholeResolutionSteps", 2800, 6500, 100, 4600, Qt::Key_PageDown, 4300},
                      KeyCase{"pageOfANarrowRangeIsOneStep", 0, 5, 1, 2, Qt::Key_PageUp, 3},
                      KeyCase{"zeroResolutionMovesByOne", -64, 64, 0, 0, Qt::Key_Right, 1},
                      KeyCase{"pageOfAPanRangeInArcSeconds", -648000, 648000, 3600, 0, Qt::Key_PageUp, 129600}),
    [](const auto& info) { return std::string(info.param.name); });

// The value as its tooltip shows it, in the unit UVC gives the control.
struct FormatCase {
    const char* name;
    float value;
    ValueSlider::Unit unit;
    const char* expected;
};

class ValueSliderFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ValueSliderFormat, ShowsTheCamerasUnit)
{
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(ValueSlider::formatValue(GetParam().value, GetParam().unit), QString::fromUtf8(GetParam().expected));
    QLocale::setDefault(saved);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ValueSliderFormat,
    ::testing::Values(FormatCase{"plain", -12, ValueSlider::Unit::plain, "-12"},
                      FormatCase{"exposureInTenthsOfAMillisecond", 156, ValueSlider::Unit::hundredMicroseconds, "15.6 ms"},
                      FormatCase{"exposureWholeMilliseconds", 330, ValueSlider::Unit::hundredMicroseconds, "33 ms"},
                      FormatCase{"shortestExposure", 1, ValueSlider::Unit::hundredMicroseconds, "0.1 ms"},
                      FormatCase{"whiteBalanceInKelvin", 4600, ValueSlider::Unit::kelvin, "4600 K"},
                      FormatCase{"tiltInDegrees", -36000, ValueSlider::Unit::arcSeconds, "-10°"},
                      FormatCase{"panInFractionalDegrees", 5400, ValueSlider::Unit::arcSeconds, "1.5°"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ValueSlider, ShowsItsValueOnHoverAndWhileDragged)
{
    // The digits as the format cases above state them, whatever the machine's locale groups.
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    ValueSlider slider;
    slider.setUnit(ValueSlider::Unit::kelvin);
    slider.display(2800, 6500, 4600, true, 10);
    EXPECT_EQ(slider.toolTip(), QStringLiteral("4600 K")) << "a refresh shows the camera's value";

    slider.show();
    slider.setSliderDown(true);
    slider.setSliderPosition(5000); // as a drag does: sliderMoved, then valueChanged
    EXPECT_EQ(QToolTip::text(), QStringLiteral("5000 K")) << "the value rides beside the handle";
    EXPECT_EQ(slider.toolTip(), QStringLiteral("5000 K"));
    slider.setSliderDown(false);
    QLocale::setDefault(saved);
}

TEST(ValueSlider, IsFramedTo300By15)
{
    ValueSlider slider;
    slider.show();
    EXPECT_EQ(slider.size(), QSize(300, 15));
}

} // namespace
