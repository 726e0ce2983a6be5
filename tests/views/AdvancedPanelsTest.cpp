#include "views/AdvancedView.h"
#include "views/BasicSettings.h"

#include "PanelFinder.h"
#include "ViewCameras.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

#include <QTest>

#include <functional>

using namespace ViewCameras;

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

class AdvancedPanelEnabling : public ::testing::TestWithParam<AdvancedEnabling> {};

TEST_P(AdvancedPanelEnabling, FollowsEachControlsCapability)
{
    const auto& c = GetParam();
    QJsonObject model = hdModel();
    c.change(model);
    auto opened = OpenedCamera::open(model);
    ASSERT_TRUE(opened.device && opened.device->controller);
    AdvancedView view(opened.controller());
    const PanelFinder find(&view);

    if (c.powerLineSegment != -2) {
        EXPECT_EQ(find.segments("Powerline Frequency")->selectedIndex(), c.powerLineSegment);
    }
    EXPECT_EQ(find.segments("Powerline Frequency")->isEnabled(), c.powerLine);
    EXPECT_EQ(find.segments("Backlight Compensation")->selectedIndex(), c.backlightSegment);
    EXPECT_EQ(find.segments("Backlight Compensation")->isEnabled(), c.backlight);
    EXPECT_EQ(find.slider("Zoom:")->isEnabled(), c.zoom);
    EXPECT_EQ(find.slider("Tilt:")->isEnabled(), c.tilt);
    EXPECT_EQ(find.slider("Pan:")->isEnabled(), c.pan);
    EXPECT_EQ(find.autoSwitch("Focus")->isEnabled(), c.focusSwitch);
    EXPECT_EQ(find.slider("Focus")->isEnabled(), c.focusSlider);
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

class AdvancedPanels : public ::testing::Test {
protected:
    void open(const std::function<void(QJsonObject&)>& change = {})
    {
        QJsonObject model = hdModel();
        if (change)
            change(model);
        opened = OpenedCamera::open(model);
        ASSERT_TRUE(opened.device && opened.device->controller);
        view = std::make_unique<AdvancedView>(opened.controller());
        view->show();
    }
    PanelFinder find() const { return PanelFinder(view.get()); }

    OpenedCamera opened;
    std::unique_ptr<AdvancedView> view;
};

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

TEST_F(AdvancedPanels, PickingPowerLineAutoSendsThree)
{
    open([](QJsonObject& m) { setMember(m, "powerLineFrequency", "maximum", 3); });
    ASSERT_EQ(find().segments("Powerline Frequency")->selectedIndex(), 2);

    QTest::mouseClick(find().segments("Powerline Frequency")->button(3), Qt::LeftButton);
    viewtest::settle();

    const auto sent = sets(*opened.camera);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Set{address("powerLineFrequency"), 3, true}));
    EXPECT_EQ(find().segments("Powerline Frequency")->selectedIndex(), 3);
}

TEST_F(AdvancedPanels, PickingOnFromALevelMatchingNoSegmentSendsOne)
{
    open([](QJsonObject& m) {
        setMember(m, "backlightCompensation", "maximum", 5);
        setMember(m, "backlightCompensation", "current", 3);
    });

    QTest::mouseClick(find().segments("Backlight Compensation")->button(1), Qt::LeftButton);
    viewtest::settle();

    const auto sent = sets(*opened.camera);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Set{address("backlightCompensation"), 1, true}));
    EXPECT_EQ(find().segments("Backlight Compensation")->selectedIndex(), 1);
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

TEST_F(AdvancedPanels, ZoomSliderSendsItsValue)
{
    open();
    find().slider("Zoom:")->setValue(321);
    EXPECT_EQ(sets(*opened.camera), (std::vector<Set>{{address("zoomAbsolute"), 321, true}}));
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
