#include "views/DisabledAdvancedView.h"
#include "views/DisabledBasicSettings.h"
#include "views/SegmentedControl.h"
#include "views/ValueSlider.h"

#include "ViewTestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

struct PlaceholderCase {
    const char* name;
    std::function<QWidget*()> make;
    QStringList titles;
    QStringList labels;
    QStringList switches;
    std::vector<int> segmentSelections; // one per segmented control, in on-screen order
};

void PrintTo(const PlaceholderCase& c, std::ostream* os)
{
    *os << c.name;
}

class DisabledPlaceholders : public ::testing::TestWithParam<PlaceholderCase> {};

TEST_P(DisabledPlaceholders, ShowTheLivePanelsLayoutFrozenAtFixedValues)
{
    const auto& c = GetParam();
    std::unique_ptr<QWidget> view(c.make());
    view->show();

    EXPECT_EQ(viewtest::groupTitles(view.get()), c.titles);
    EXPECT_EQ(viewtest::labels(view.get()), c.labels);
    EXPECT_FALSE(view->isEnabled());

    for (auto* slider : view->findChildren<ValueSlider*>()) {
        EXPECT_FALSE(slider->isEnabled());
        EXPECT_EQ(slider->value(), slider->minimum());
        EXPECT_EQ(slider->size(), QSize(300, 15));
    }
    QStringList switches;
    for (auto* box : viewtest::visibleInOrder<QCheckBox>(view.get())) {
        switches << box->text();
        EXPECT_FALSE(box->isChecked());
        EXPECT_FALSE(box->isEnabled());
    }
    EXPECT_EQ(switches, c.switches);

    const auto segmented = viewtest::visibleInOrder<SegmentedControl>(view.get());
    ASSERT_EQ(segmented.size(), static_cast<qsizetype>(c.segmentSelections.size()));
    for (qsizetype i = 0; i < segmented.size(); ++i) {
        EXPECT_EQ(segmented[i]->selectedIndex(), c.segmentSelections[static_cast<size_t>(i)]);
        // A click on a greyed-out placeholder changes nothing.
        QSignalSpy picked(segmented[i], &SegmentedControl::segmentPicked);
        QTest::mouseClick(segmented[i]->button(1), Qt::LeftButton);
        EXPECT_EQ(picked.count(), 0);
        EXPECT_EQ(segmented[i]->selectedIndex(), c.segmentSelections[static_cast<size_t>(i)]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Views, DisabledPlaceholders,
    ::testing::Values(
        PlaceholderCase{"Basic", [] { return new DisabledBasicSettings; },
                        {"Exposure", "Image", "White Balance"},
                        {"Mode:", "Exposure Time:", "Gain:", "Brightness:", "Contrast:", "Saturation:", "Sharpness:"},
                        {"Auto"},
                        {-1}},
        PlaceholderCase{"Advanced", [] { return new DisabledAdvancedView; },
                        {"Powerline Frequency", "Backlight Compensation", "Zoom/Pan/Tilt", "Focus"},
                        {"Zoom:", "Tilt:", "Pan:"},
                        {"Auto"},
                        {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
