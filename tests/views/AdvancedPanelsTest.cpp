#include "views/AdvancedView.h"
#include "views/ValueField.h"
#include "views/BasicSettings.h"

#include "OpenedCamera.h"
#include "PanelFixture.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

#include <QTest>

#include <functional>
#include <vector>

using namespace TestCameras;

namespace {

// The shipped HD webcam: power line 60 Hz, backlight off, autofocus on, every control present.
struct AdvancedEnabling {
    const char* name;
    std::function<void(QJsonObject&)> change;
    int powerLineSegment; // -2: not determined by this case
    bool powerLine;
    int backlightSegment;
    bool backlight;
    bool zoom, tilt, pan;
    bool focusSwitch, focusSlider;
};

void PrintTo(const AdvancedEnabling& c, std::ostream* os)
{
    *os << c.name;
}

using AdvancedPanels = PanelFixture<AdvancedView>;

class AdvancedPanelEnabling : public AdvancedPanels, public ::testing::WithParamInterface<AdvancedEnabling> {};

TEST_P(AdvancedPanelEnabling, FollowsEachControlsCapability)
{
    const auto& c = GetParam();
    open(c.change);
    ASSERT_TRUE(view);
    const PanelFinder panels = find();

    if (c.powerLineSegment != -2) {
        EXPECT_EQ(panels.segments("Powerline Frequency")->selectedIndex(), c.powerLineSegment);
    }
    EXPECT_EQ(panels.segments("Powerline Frequency")->isEnabled(), c.powerLine);
    EXPECT_EQ(panels.segments("Backlight Compensation")->selectedIndex(), c.backlightSegment);
    EXPECT_EQ(panels.segments("Backlight Compensation")->isEnabled(), c.backlight);
    EXPECT_EQ(panels.slider("Zoom:")->isEnabled(), c.zoom);
    EXPECT_EQ(panels.slider("Tilt:")->isEnabled(), c.tilt);
    EXPECT_EQ(panels.slider("Pan:")->isEnabled(), c.pan);
    EXPECT_EQ(panels.autoSwitch("Focus")->isEnabled(), c.focusSwitch);
    EXPECT_EQ(panels.slider("Focus")->isEnabled(), c.focusSlider);
    EXPECT_TRUE(opened.camera->requestLog().empty()) << "showing the panels sent requests";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdvancedPanelEnabling,
    ::testing::Values(
        AdvancedEnabling{"everythingCapableFocusSliderUsableUnderAutofocus", [](QJsonObject&) {}, 2, true, 0, true,
                         true, true, true, true, true},
        AdvancedEnabling{"powerLineAuto",
                         [](QJsonObject& m) {
                             setMember(m, "powerLineFrequency", "maximum", 3);
                             setMember(m, "powerLineFrequency", "current", 3);
                         },
                         3, true, 0, true, true, true, true, true, true},
        AdvancedEnabling{"noPowerLineControl", [](QJsonObject& m) { removeControl(m, "powerLineFrequency"); }, -2,
                         false, 0, true, true, true, true, true, true},
        AdvancedEnabling{"backlightLevelMatchingNoSegment",
                         [](QJsonObject& m) {
                             setMember(m, "backlightCompensation", "maximum", 5);
                             setMember(m, "backlightCompensation", "current", 3);
                         },
                         2, true, -1, true, true, true, true, true, true},
        AdvancedEnabling{"backlightOn", [](QJsonObject& m) { setMember(m, "backlightCompensation", "current", 1); }, 2,
                         true, 1, true, true, true, true, true, true},
        AdvancedEnabling{"noPanTilt", [](QJsonObject& m) { removeControl(m, "panTiltAbsolute"); }, 2, true, 0, true,
                         true, false, false, true, true},
        AdvancedEnabling{"noZoom", [](QJsonObject& m) { removeControl(m, "zoomAbsolute"); }, 2, true, 0, true, false,
                         true, true, true, true},
        AdvancedEnabling{"focusPositionWithoutAutofocus", [](QJsonObject& m) { removeControl(m, "focusAuto"); }, 2,
                         true, 0, true, true, true, true, false, true},
        AdvancedEnabling{"autofocusWithoutPosition", [](QJsonObject& m) { removeControl(m, "focusAbsolute"); }, 2,
                         true, 0, true, true, true, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

class AdvancedPanelWrites : public AdvancedPanels, public ::testing::WithParamInterface<PanelWrite> {};

TEST_P(AdvancedPanelWrites, UserActionSendsAtOnceAndPanelsShowTheResult)
{
    expectWrittenAtOnce(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdvancedPanelWrites,
    ::testing::Values(
        PanelWrite{"pickPowerLineAutoSendsThree",
                   [](QJsonObject& m) { setMember(m, "powerLineFrequency", "maximum", 3); },
                   [](const PanelFinder& f) {
                       ASSERT_EQ(f.segments("Powerline Frequency")->selectedIndex(), 2);
                       QTest::mouseClick(f.segments("Powerline Frequency")->button(3), Qt::LeftButton);
                   },
                   "powerLineFrequency", 3,
                   [](const PanelFinder& f) { EXPECT_EQ(f.segments("Powerline Frequency")->selectedIndex(), 3); }},
        PanelWrite{"pickBacklightOnFromALevelMatchingNoSegmentSendsOne",
                   [](QJsonObject& m) {
                       setMember(m, "backlightCompensation", "maximum", 5);
                       setMember(m, "backlightCompensation", "current", 3);
                   },
                   [](const PanelFinder& f) {
                       QTest::mouseClick(f.segments("Backlight Compensation")->button(1), Qt::LeftButton);
                   },
                   "backlightCompensation", 1,
                   [](const PanelFinder& f) { EXPECT_EQ(f.segments("Backlight Compensation")->selectedIndex(), 1); }},
        PanelWrite{"zoom", [](QJsonObject&) {}, [](const PanelFinder& f) { f.slider("Zoom:")->setValue(321); },
                   "zoomAbsolute", 321, [](const PanelFinder& f) { EXPECT_EQ(f.slider("Zoom:")->value(), 321); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdvancedPanels, ShowsTheFourPanelsInOrderWithTheirSegments)
{
    open();
    EXPECT_EQ(viewtest::groupTitles(view.get()),
              (QStringList{"Powerline Frequency", "Backlight Compensation", "Zoom/Pan/Tilt", "Focus"}));
    EXPECT_EQ(viewtest::labels(view.get()), (QStringList{"Zoom:", "Tilt:", "Pan:"}));
    auto* powerLine = find().segments("Powerline Frequency");
    const QStringList powerLineTexts{"Disabled", "50 Hz", "60 Hz", "Auto"};
    for (int i = 0; i < powerLine->count(); ++i) {
        EXPECT_EQ(powerLine->button(i)->text(), powerLineTexts[i]);
        EXPECT_EQ(powerLine->button(i)->width(), 100);
    }
    auto* backlight = find().segments("Backlight Compensation");
    EXPECT_EQ(backlight->size(), viewtest::framedSize(backlight, {300, 20}));
    EXPECT_EQ(backlight->button(0)->text(), "Off");
    EXPECT_EQ(backlight->button(1)->text(), "On");
}

// A segment the camera's range leaves out is not offered (it would only snap back when picked).
struct SegmentRangeCase {
    const char* name;
    int minimum, maximum;
    std::vector<bool> offered;
};

void PrintTo(const SegmentRangeCase& c, std::ostream* os)
{
    *os << c.name;
}

class PowerLineSegments : public AdvancedPanels, public ::testing::WithParamInterface<SegmentRangeCase> {};

TEST_P(PowerLineSegments, OnlyTheCamerasRangeIsOffered)
{
    const auto& c = GetParam();
    open([&c](QJsonObject& m) {
        setMember(m, "powerLineFrequency", "minimum", c.minimum);
        setMember(m, "powerLineFrequency", "maximum", c.maximum);
        setMember(m, "powerLineFrequency", "current", c.minimum);
    });
    auto* segments = find().segments("Powerline Frequency");
    for (int i = 0; i < segments->count(); ++i) {
        EXPECT_EQ(segments->button(i)->isEnabled(), c.offered[static_cast<size_t>(i)]) << "segment " << i;
        EXPECT_EQ(segments->button(i)->toolTip().isEmpty(), c.offered[static_cast<size_t>(i)]) << "segment " << i;
    }
    // A click on a segment not offered sends nothing.
    for (int i = 0; i < segments->count(); ++i) {
        if (!c.offered[static_cast<size_t>(i)])
            QTest::mouseClick(segments->button(i), Qt::LeftButton);
    }
    viewtest::settle();
    EXPECT_TRUE(setsTo(*opened.camera, "powerLineFrequency").empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, PowerLineSegments,
                         ::testing::Values(SegmentRangeCase{"noAuto", 0, 2, {true, true, true, false}},
                                           SegmentRangeCase{"everyChoice", 0, 3, {true, true, true, true}},
                                           SegmentRangeCase{"fiftyAndSixtyOnly", 1, 2, {false, true, true, false}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdvancedPanels, UnknownFocusSwitchAndZoomAreShownAsUnknown)
{
    open([](QJsonObject& m) {
        setMember(m, "focusAuto", "trouble", QJsonObject{{"failsGetCur", true}});
        setMember(m, "zoomAbsolute", "trouble", QJsonObject{{"failsGetCur", true}});
    });
    EXPECT_EQ(find().autoSwitch("Focus")->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(find().slider("Zoom:")->valueField()->text(), QStringLiteral("—"));
    EXPECT_EQ(find().slider("Pan:")->valueField()->text(), QStringLiteral("0°"));
}

TEST_F(AdvancedPanels, EverySliderShowsItsOwnSetting)
{
    open(giveEverySliderItsOwnValue);
    const struct {
        const char* slider;
        int value;
    } rows[] = {{"Zoom:", 150}, {"Pan:", 3}, {"Tilt:", -2}, {"Focus", 55}};
    for (const auto& row : rows)
        EXPECT_EQ(find().slider(row.slider)->value(), row.value) << row.slider;
}

TEST_F(AdvancedPanels, PanAndTiltSlidersEachSetOnlyTheirOwnAngle)
{
    open();
    auto& panTilt = opened.controller().panTiltAbsolute;

    find().slider("Pan:")->setValue(5);
    viewtest::settle();
    find().slider("Tilt:")->setValue(-3);
    viewtest::settle();

    // The payload carries pan in its low four bytes and tilt in its high four, in arc seconds.
    const auto sent = setsTo(*opened.camera, "panTiltAbsolute");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(static_cast<int32_t>(sent[0].value & 0xFFFFFFFF), 5 * 3600);
    EXPECT_EQ(static_cast<int32_t>(sent[0].value >> 32), 0);
    EXPECT_EQ(static_cast<int32_t>(sent[1].value & 0xFFFFFFFF), 5 * 3600);
    EXPECT_EQ(static_cast<int32_t>(sent[1].value >> 32), -3 * 3600);
    EXPECT_EQ(panTilt.get()->value2(), 5.0f);
    EXPECT_EQ(panTilt.get()->value1(), -3.0f);
    EXPECT_EQ(find().slider("Pan:")->value(), 5);
    EXPECT_EQ(find().slider("Tilt:")->value(), -3);
}

TEST_F(AdvancedPanels, FocusSliderWritesUnderAutofocusAndSwitchTurnsItOff)
{
    open();
    ASSERT_TRUE(find().autoSwitch("Focus")->isChecked());

    find().slider("Focus")->setValue(100);
    QTest::mouseClick(find().autoSwitch("Focus"), Qt::LeftButton);
    viewtest::settle();

    const auto sent = sets(*opened.camera);
    ASSERT_EQ(sent.size(), 2u);
    // The camera refuses a manual position while autofocus is on; the request is still made.
    EXPECT_EQ(sent[0].address, address("focusAbsolute"));
    EXPECT_EQ(sent[0].value, 100);
    EXPECT_EQ(sent[1], (Set{address("focusAuto"), 0, true}));
    EXPECT_FALSE(find().autoSwitch("Focus")->isChecked());
    EXPECT_EQ(find().slider("Focus")->value(), static_cast<int>(opened.controller().focusAbsolute.get()->value()));
}

// Both tabs' panels over one controller: any announcement redraws all of them, and no redraw
// sends anything.
TEST(PanelRefresh, AnnouncedChangesRedrawEveryPanelWithoutRequests)
{
    QJsonObject model = hdModel();
    setMember(model, "exposureMode", "current", 1);
    auto opened = OpenedCamera::open(model);
    ASSERT_TRUE(opened.device && opened.device->controller);
    auto& controller = opened.controller();
    BasicSettings basic(controller);
    AdvancedView advanced(controller);

    // The camera changes behind the application's back; the controller re-reads and announces.
    const Address zoom = address("zoomAbsolute");
    const Address brightness = address("brightness");
    ASSERT_TRUE(opened.camera->setCurrentValue(zoom.unit, zoom.selector, 400));
    ASSERT_TRUE(opened.camera->setCurrentValue(brightness.unit, brightness.selector, 60));
    controller.zoomAbsolute.get()->read();
    controller.brightness.get()->read();
    opened.camera->clearLog();
    emit controller.objectWillChange();
    viewtest::settle();

    EXPECT_EQ(PanelFinder(&advanced).slider("Zoom:")->value(), 400);
    EXPECT_EQ(PanelFinder(&basic).slider("Brightness:")->value(), 60);
    EXPECT_TRUE(opened.camera->requestLog().empty());

    // A user's change on one tab redraws the other one too.
    PanelFinder(&basic).slider("Gain:")->setValue(77);
    controller.zoomAbsolute.get()->setValue(250); // a value change without an announcement
    viewtest::settle();
    EXPECT_EQ(PanelFinder(&advanced).slider("Zoom:")->value(), 250);
    EXPECT_EQ(sets(*opened.camera).size(), 2u);
}

} // namespace
