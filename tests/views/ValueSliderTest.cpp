#include "views/ValueField.h"
#include "views/ValueSlider.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QLocale>
#include <QTest>
#include <QToolTip>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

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
                      FormatCase{"panInFractionalDegrees", 5400, ValueSlider::Unit::arcSeconds, "1.5°"},
                      FormatCase{"panAsTheModelKeepsIt", -10, ValueSlider::Unit::degrees, "-10°"}),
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

// The value beside the slider: typed values go to the camera clamped and on its step, in the unit
// shown, in the user's own number format.
struct TypedCase {
    const char* name;
    const char* locale;
    ValueSlider::Unit unit;
    float minimum, maximum, resolution, start;
    const char* typed;
    std::optional<float> sent; // none: nothing is sent
    const char* shownAfter;
};

void PrintTo(const TypedCase& c, std::ostream* os)
{
    *os << c.name;
}

class ValueFieldTyping : public ::testing::TestWithParam<TypedCase> {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QString::fromLatin1(GetParam().locale))); }
    void TearDown() override { QLocale::setDefault(m_saved); }
    QLocale m_saved;
};

TEST_P(ValueFieldTyping, ReturnSendsTheValueClampedAndOnTheCamerasStep)
{
    const auto& c = GetParam();
    QWidget row;
    auto* slider = new ValueSlider(&row);
    slider->setUnit(c.unit);
    slider->display(c.minimum, c.maximum, c.start, true, c.resolution);
    ValueField* field = slider->valueField();
    ASSERT_EQ(field->parentWidget(), &row);
    row.show();
    QSignalSpy set(slider, &ValueSlider::valueSet);

    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QString::fromUtf8(c.typed));
    QTest::keyClick(field, Qt::Key_Return);

    if (c.sent) {
        ASSERT_EQ(set.count(), 1);
        EXPECT_EQ(set.at(0).at(0).toFloat(), *c.sent);
        EXPECT_EQ(slider->value(), static_cast<int>(*c.sent)) << "the handle follows";
    } else {
        EXPECT_EQ(set.count(), 0);
    }
    EXPECT_EQ(field->text(), QString::fromUtf8(c.shownAfter));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ValueFieldTyping,
    ::testing::Values(
        TypedCase{"plainNumber", "C", ValueSlider::Unit::plain, 0, 255, 1, 128, "200", 200, "200"},
        TypedCase{"aboveTheRangeIsClamped", "C", ValueSlider::Unit::plain, 0, 255, 1, 128, "999", 255, "255"},
        TypedCase{"belowTheRangeIsClamped", "C", ValueSlider::Unit::plain, -64, 64, 1, 0, "-100", -64, "-64"},
        TypedCase{"ontoTheCamerasStep", "C", ValueSlider::Unit::kelvin, 2800, 6500, 100, 4000, "4649", 4600, "4600 K"},
        TypedCase{"stepCountedFromTheMinimum", "C", ValueSlider::Unit::plain, 3, 2047, 4, 3, "10", 11, "11"},
        TypedCase{"unitMayBeTyped", "C", ValueSlider::Unit::kelvin, 2800, 6500, 10, 4600, "5000 K", 5000, "5000 K"},
        TypedCase{"millisecondsInTenths", "C", ValueSlider::Unit::hundredMicroseconds, 3, 2047, 1, 250, "15.6", 156,
                  "15.6 ms"},
        TypedCase{"degreesInArcSeconds", "C", ValueSlider::Unit::arcSeconds, -648000, 648000, 3600, 0, "-10°", -36000,
                  "-10°"},
        TypedCase{"germanDecimalComma", "de_DE", ValueSlider::Unit::hundredMicroseconds, 3, 2047, 1, 250, "15,6",
                  156, "15,6 ms"},
        TypedCase{"germanAlsoTakesThePoint", "de_DE", ValueSlider::Unit::arcSeconds, -648000, 648000, 1800, 0, "1.5",
                  5400, "1,5°"},
        TypedCase{"noNumberRestoresTheValue", "C", ValueSlider::Unit::plain, 0, 255, 1, 128, "bright", std::nullopt,
                  "128"},
        TypedCase{"theShownValueSendsNothing", "C", ValueSlider::Unit::plain, 0, 255, 1, 128, "128", std::nullopt,
                  "128"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ValueField, EscapeRestoresTheShownValueAndARefreshNeverOverwritesTyping)
{
    QWidget row;
    auto* slider = new ValueSlider(&row);
    slider->display(0, 255, 128, true);
    row.show();
    ValueField* field = slider->valueField();
    QSignalSpy set(slider, &ValueSlider::valueSet);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "77");

    slider->display(0, 255, 130, true); // the camera's value changes meanwhile
    EXPECT_EQ(field->text(), QStringLiteral("77")) << "the refresh took the user's typing";

    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(field->text(), QStringLiteral("130"));
    EXPECT_EQ(set.count(), 0);
}

TEST(ValueField, FollowsTheSliderAndItsState)
{
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    QWidget row;
    auto* slider = new ValueSlider(&row);
    slider->setUnit(ValueSlider::Unit::kelvin);
    slider->display(2800, 6500, 4600, true, 10);
    ValueField* field = slider->valueField();
    EXPECT_EQ(field->text(), QStringLiteral("4600 K")) << "shown at all times, not only as a tooltip";

    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(field->text(), QStringLiteral("4610 K"));

    slider->display(2800, 6500, 4610, false, 10);
    EXPECT_FALSE(field->isEnabled());
    const int width = field->width();
    slider->display(2800, 6500, 2800, false, 10);
    EXPECT_EQ(field->width(), width) << "the row jumps with the value";
    QLocale::setDefault(saved);
}

TEST(ValueSlider, AValueNeverReadIsShownAsUnknown)
{
    QWidget row;
    auto* slider = new ValueSlider(&row);
    slider->display(0, 255, std::nullopt, true);

    EXPECT_FALSE(slider->hasKnownValue());
    EXPECT_EQ(slider->valueField()->text(), QStringLiteral("—"));
    EXPECT_NE(slider->graphicsEffect(), nullptr) << "not dimmed";
    EXPECT_TRUE(slider->isEnabled()) << "the user may still set it";
    EXPECT_TRUE(slider->toolTip().isEmpty()) << "a tooltip implies a value";

    // Typing the value the handle happens to rest at still sends it.
    QSignalSpy set(slider, &ValueSlider::valueSet);
    slider->choose(0);
    ASSERT_EQ(set.count(), 1);
    EXPECT_TRUE(slider->hasKnownValue());
    EXPECT_EQ(slider->graphicsEffect(), nullptr);
    slider->settle(0);
    slider->display(0, 255, 0, true);
    EXPECT_EQ(slider->valueField()->text(), QStringLiteral("0"));
}

// Refreshes arrive after each answered step; the value the user reached stays until the camera
// has answered for it, then the camera's answer shows (also a refusal).
struct HeldCase {
    const char* name;
    std::vector<int> keyPresses;      // Right: +1, Left: -1, from 100
    std::vector<int> answeredBetween; // refreshes with these cached values, after the presses
    std::optional<int> settled;       // the answer for this value came
    int refreshAfterSettle;
    int expectedPosition;
};

void PrintTo(const HeldCase& c, std::ostream* os)
{
    *os << c.name;
}

class ValueSliderHeld : public ::testing::TestWithParam<HeldCase> {};

TEST_P(ValueSliderHeld, KeepsTheUsersValueUntilTheCameraAnswersForIt)
{
    const auto& c = GetParam();
    ValueSlider slider;
    slider.display(0, 255, 100, true);
    QSignalSpy set(&slider, &ValueSlider::valueSet);
    for (int step : c.keyPresses) {
        QTest::keyClick(&slider, step > 0 ? Qt::Key_Right : Qt::Key_Left);
        for (int cached : c.answeredBetween)
            slider.display(0, 255, static_cast<float>(cached), true);
    }
    if (c.settled)
        slider.settle(static_cast<float>(*c.settled));
    slider.display(0, 255, static_cast<float>(c.refreshAfterSettle), true);

    EXPECT_EQ(slider.value(), c.expectedPosition);
    EXPECT_EQ(set.count(), static_cast<int>(c.keyPresses.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ValueSliderHeld,
    ::testing::Values(
        // Three presses on a slow camera: each refresh shows an earlier answer.
        HeldCase{"threeArrowsEndThreeStepsOn", {1, 1, 1}, {100, 101}, std::nullopt, 101, 103},
        HeldCase{"backAndForthEndsWhereTheUserStopped", {1, 1, -1}, {101}, std::nullopt, 102, 101},
        HeldCase{"answerForAnEarlierStepDoesNotRelease", {1, 1}, {}, 101, 101, 102},
        HeldCase{"theCamerasAnswerShowsOnceSettled", {1, 1}, {}, 102, 102, 102},
        HeldCase{"aRefusalShowsOnceSettled", {1, 1}, {}, 102, 100, 100},
        HeldCase{"anEqualAnswerForAnEarlierStepDoesNotRelease", {1, 1, -1}, {101, 102}, std::nullopt, 102, 101}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
