#include "views/SegmentedControl.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>

namespace {

QStringList threeLabels()
{
    return {QStringLiteral("Disabled"), QStringLiteral("50 Hz"), QStringLiteral("60 Hz")};
}

TEST(SegmentedControl, StartsWithNoSelectionAndClicksSelectExactlyOne)
{
    SegmentedControl control(threeLabels());
    QSignalSpy picked(&control, &SegmentedControl::segmentPicked);
    EXPECT_EQ(control.selectedIndex(), -1);

    QTest::mouseClick(control.button(1), Qt::LeftButton);
    QTest::mouseClick(control.button(2), Qt::LeftButton);

    EXPECT_EQ(control.selectedIndex(), 2);
    EXPECT_FALSE(control.button(1)->isChecked());
    ASSERT_EQ(picked.count(), 2);
    EXPECT_EQ(picked.at(0).at(0).toInt(), 1);
    EXPECT_EQ(picked.at(1).at(0).toInt(), 2);
}

TEST(SegmentedControl, ClickOnTheSelectedSegmentKeepsItAndIsReportedAgain)
{
    SegmentedControl control(threeLabels());
    control.setSelectedIndex(0);
    QSignalSpy picked(&control, &SegmentedControl::segmentPicked);

    QTest::mouseClick(control.button(0), Qt::LeftButton);

    EXPECT_EQ(control.selectedIndex(), 0);
    EXPECT_TRUE(control.button(0)->isChecked());
    EXPECT_EQ(picked.count(), 1);
}

TEST(SegmentedControl, ProgrammaticSelectionCanReturnToNoneWithoutReportingAPick)
{
    SegmentedControl control(threeLabels());
    QSignalSpy picked(&control, &SegmentedControl::segmentPicked);

    for (int index : {2, -1, 1, 7}) {
        control.setSelectedIndex(index);
        const int expected = index >= 0 && index < 3 ? index : -1;
        EXPECT_EQ(control.selectedIndex(), expected) << "after setSelectedIndex(" << index << ")";
        int checked = 0;
        for (int i = 0; i < control.count(); ++i)
            checked += control.button(i)->isChecked() ? 1 : 0;
        EXPECT_EQ(checked, expected >= 0 ? 1 : 0);
    }
    EXPECT_EQ(picked.count(), 0);
}

TEST(SegmentedControl, DisabledControlIgnoresClicks)
{
    SegmentedControl control(threeLabels());
    control.setEnabled(false);
    QSignalSpy picked(&control, &SegmentedControl::segmentPicked);

    QTest::mouseClick(control.button(1), Qt::LeftButton);

    EXPECT_EQ(control.selectedIndex(), -1);
    EXPECT_EQ(picked.count(), 0);
}

TEST(SegmentedControl, SegmentWidthFixesEachSegment)
{
    SegmentedControl control(threeLabels());
    control.setSegmentWidth(100);
    control.show();
    for (int i = 0; i < control.count(); ++i)
        EXPECT_EQ(control.button(i)->width(), 100);
}

} // namespace
