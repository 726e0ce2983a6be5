#include "views/BasicSettings.h"

#include "PanelFixture.h"
#include "ViewTestSupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QSignalSpy>
#include <QTest>

#include "support/EventLoop.h"
#include "support/FakeControlChangeEvents.h"
#include "model/ControlChangeFollower.h"
#include "views/ValueField.h"

#include <functional>
#include <optional>

using namespace TestCameras;

namespace {

// The shipped HD webcam starts in aperture priority with automatic white balance.
struct BasicEnabling {
    const char* name;
    std::function<void(QJsonObject&)> change;
    int modeSegment; // -2: whatever the camera's failed read left
    bool modeEnabled;
    std::optional<bool> exposureTime, gain; // unset: not determined by this case
    bool brightness, contrast, saturation, sharpness;
    bool whiteBalanceChecked, temperature;
};

void PrintTo(const BasicEnabling& c, std::ostream* os)
{
    *os << c.name;
}

using BasicPanels = PanelFixture<BasicSettings>;

class BasicPanelEnabling : public BasicPanels, public ::testing::WithParamInterface<BasicEnabling> {};

TEST_P(BasicPanelEnabling, FollowsModeCapabilityAndSwitch)
{
    const auto& c = GetParam();
    open(c.change);
    ASSERT_TRUE(view);
    const PanelFinder panels = find();

    auto* mode = panels.segments("Exposure");
    if (c.modeSegment != -2) {
        EXPECT_EQ(mode->selectedIndex(), c.modeSegment);
    }
    EXPECT_EQ(mode->isEnabled(), c.modeEnabled);
    if (c.exposureTime) {
        EXPECT_EQ(panels.slider("Exposure Time:")->isEnabled(), *c.exposureTime);
    }
    if (c.gain) {
        EXPECT_EQ(panels.slider("Gain:")->isEnabled(), *c.gain);
    }
    EXPECT_EQ(panels.slider("Brightness:")->isEnabled(), c.brightness);
    EXPECT_EQ(panels.slider("Contrast:")->isEnabled(), c.contrast);
    EXPECT_EQ(panels.slider("Saturation:")->isEnabled(), c.saturation);
    EXPECT_EQ(panels.slider("Sharpness:")->isEnabled(), c.sharpness);
    auto* whiteBalanceAuto = panels.autoSwitch("White Balance");
    EXPECT_TRUE(whiteBalanceAuto->isEnabled()) << "the white-balance switch is never disabled";
    EXPECT_EQ(whiteBalanceAuto->isChecked(), c.whiteBalanceChecked);
    EXPECT_EQ(panels.slider("White Balance")->isEnabled(), c.temperature);
    EXPECT_TRUE(opened.camera->requestLog().empty()) << "showing the panels sent requests";
}

void manual(QJsonObject& m)
{
    setMember(m, "exposureMode", "current", 1);
}
void whiteBalanceOff(QJsonObject& m)
{
    setMember(m, "whiteBalanceAuto", "current", 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BasicPanelEnabling,
    ::testing::Values(
        BasicEnabling{"manualEverythingCapable",
                      [](QJsonObject& m) {
                          manual(m);
                          whiteBalanceOff(m);
                      },
                      0, true, true, true, true, true, true, true, false, true},
        BasicEnabling{"aperturePriorityShowsAutoAndLocksExposure", [](QJsonObject&) {}, 1, true, false, false, true,
                      true, true, true, true, false},
        BasicEnabling{"autoModeShowsNoSegment", [](QJsonObject& m) { setMember(m, "exposureMode", "current", 2); }, -1,
                      true, false, false, true, true, true, true, true, false},
        BasicEnabling{"shutterPriorityShowsNoSegment",
                      [](QJsonObject& m) { setMember(m, "exposureMode", "current", 4); }, -1, true, false, false, true,
                      true, true, true, true, false},
        BasicEnabling{"noExposureModeControl", [](QJsonObject& m) { removeControl(m, "exposureMode"); },
                      -2, false, std::nullopt, std::nullopt, true, true, true,
                      true, true, false},
        BasicEnabling{"manualWithoutExposureTime",
                      [](QJsonObject& m) {
                          manual(m);
                          removeControl(m, "exposureTime");
                      },
                      0, true, false, true, true, true, true, true, true, false},
        BasicEnabling{"contrastNotCapable", [](QJsonObject& m) { removeControl(m, "contrast"); }, 1, true, false,
                      false, true, false, true, true, true, false},
        BasicEnabling{"temperatureFollowsSwitchNotCapability",
                      [](QJsonObject& m) {
                          whiteBalanceOff(m);
                          removeControl(m, "whiteBalance");
                      },
                      1, true, false, false, true, true, true, true, false, true},
        BasicEnabling{"noAutomaticWhiteBalanceControl", [](QJsonObject& m) { removeControl(m, "whiteBalanceAuto"); },
                      1, true, false, false, true, true, true, true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

class BasicPanelWrites : public BasicPanels, public ::testing::WithParamInterface<PanelWrite> {};

TEST_P(BasicPanelWrites, UserActionSendsAtOnceAndPanelsShowTheResult)
{
    expectWrittenAtOnce(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BasicPanelWrites,
    ::testing::Values(
        PanelWrite{"pickAutoSelectsAperturePriority", manual,
                   [](const PanelFinder& f) { QTest::mouseClick(f.segments("Exposure")->button(1), Qt::LeftButton); },
                   "exposureMode", 8,
                   [](const PanelFinder& f) {
                       EXPECT_EQ(f.segments("Exposure")->selectedIndex(), 1);
                       EXPECT_FALSE(f.slider("Exposure Time:")->isEnabled());
                       EXPECT_FALSE(f.slider("Gain:")->isEnabled());
                   }},
        PanelWrite{"pickManualUnlocksExposure", [](QJsonObject&) {},
                   [](const PanelFinder& f) { QTest::mouseClick(f.segments("Exposure")->button(0), Qt::LeftButton); },
                   "exposureMode", 1,
                   [](const PanelFinder& f) {
                       EXPECT_EQ(f.segments("Exposure")->selectedIndex(), 0);
                       EXPECT_TRUE(f.slider("Exposure Time:")->isEnabled());
                       EXPECT_TRUE(f.slider("Gain:")->isEnabled());
                   }},
        PanelWrite{"exposureTime", manual, [](const PanelFinder& f) { f.slider("Exposure Time:")->setValue(900); },
                   "exposureTime", 900,
                   [](const PanelFinder& f) { EXPECT_EQ(f.slider("Exposure Time:")->value(), 900); }},
        PanelWrite{"sharpness", [](QJsonObject&) {}, [](const PanelFinder& f) { f.slider("Sharpness:")->setValue(7); },
                   "sharpness", 7, [](const PanelFinder& f) { EXPECT_EQ(f.slider("Sharpness:")->value(), 7); }},
        PanelWrite{"whiteBalanceSwitchOffUnlocksTemperature", [](QJsonObject&) {},
                   [](const PanelFinder& f) { QTest::mouseClick(f.autoSwitch("White Balance"), Qt::LeftButton); },
                   "whiteBalanceAuto", 0,
                   [](const PanelFinder& f) {
                       EXPECT_FALSE(f.autoSwitch("White Balance")->isChecked());
                       EXPECT_TRUE(f.slider("White Balance")->isEnabled());
                   }},
        PanelWrite{"temperature", whiteBalanceOff,
                   [](const PanelFinder& f) { f.slider("White Balance")->setValue(5000); }, "whiteBalance", 5000,
                   [](const PanelFinder& f) { EXPECT_EQ(f.slider("White Balance")->value(), 5000); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BasicPanels, ShowsTheThreePanelsInOrderWithTheirRows)
{
    open();
    EXPECT_EQ(viewtest::groupTitles(view.get()), (QStringList{"Exposure", "Image", "White Balance"}));
    EXPECT_EQ(viewtest::labels(view.get()), (QStringList{"Mode:", "Exposure Time:", "Gain:", "Brightness:",
                                                         "Contrast:", "Saturation:", "Sharpness:"}));
    auto* mode = find().segments("Exposure");
    EXPECT_EQ(mode->size(), viewtest::framedSize(mode, {300, 20}));
    EXPECT_EQ(mode->button(0)->text(), "Manual");
    EXPECT_EQ(mode->button(1)->text(), "Auto");
    EXPECT_EQ(find().autoSwitch("White Balance")->text(), "Auto");
}

TEST_F(BasicPanels, EverySliderShowsItsOwnSetting)
{
    open(giveEverySliderItsOwnValue);
    const struct {
        const char* slider;
        int value;
    } rows[] = {{"Exposure Time:", 300}, {"Gain:", 17},        {"Brightness:", 101},   {"Contrast:", 102},
                {"Saturation:", 103},    {"Sharpness:", 104}, {"White Balance", 4700}};
    for (const auto& row : rows)
        EXPECT_EQ(find().slider(row.slider)->value(), row.value) << row.slider;
}

// The slider passes every position on; the camera's I/O thread sends the latest one still waiting
// (a value already replaced by a newer one is never sent), so the positions go out in order and
// the camera ends where the slider was left.
TEST_F(BasicPanels, DraggingSendsPositionsInOrderAndEndsWhereTheSliderWasLeft)
{
    open([](QJsonObject& m) { setMember(m, "brightness", "current", 10); });
    auto* slider = find().slider("Brightness:");
    ASSERT_EQ(slider->value(), 10);

    slider->setFocus();
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(slider, Qt::Key_Right);

    const auto sent = setsTo(*opened.camera, "brightness");
    ASSERT_FALSE(sent.empty());
    ASSERT_LE(sent.size(), 10u);
    for (size_t i = 1; i < sent.size(); ++i)
        EXPECT_GT(sent[i].value, sent[i - 1].value);
    EXPECT_EQ(sent.back().value, 20);
    EXPECT_EQ(opened.controller().brightness.get()->value(), 20.0f);
}

// Arrow keys on a slow camera: an answer for an earlier step arrives while later steps wait; the
// next key press goes on from where the user was, and the camera ends at the value reached.
TEST_F(BasicPanels, KeyStepsOnASlowCameraEndWhereTheUserStopped)
{
    open([](QJsonObject& m) { setMember(m, "brightness", "current", 128); });
    const Address brightness = address("brightness");
    opened.camera->injectFault(SimulatedCamera::Fault::Delay, 0x01, brightness.unit, brightness.selector,
                               std::chrono::milliseconds(300));
    auto* slider = find().slider("Brightness:");
    slider->setFocus();

    QTest::keyClick(slider, Qt::Key_Right); // 129, on the wire
    ASSERT_TRUE(eventloop::waitUntil([&] { return opened.camera->requestsInFlight() > 0; }));
    QTest::keyClick(slider, Qt::Key_Right); // 130, waiting behind it
    // The answer for 129 comes back and the panels redraw while 130 is still on its way.
    ASSERT_TRUE(eventloop::waitUntil([&] { return opened.controller().brightness.get()->value() == 129.0f; }));
    eventloop::settle();
    EXPECT_EQ(slider->value(), 130) << "the refresh moved the handle back to an earlier answer";
    QTest::keyClick(slider, Qt::Key_Right);
    viewtest::settle();

    EXPECT_EQ(opened.controller().brightness.get()->value(), 131.0f);
    EXPECT_EQ(slider->value(), 131);
    EXPECT_EQ(setsTo(*opened.camera, "brightness").back().value, 131);
}

TEST_F(BasicPanels, TypingAValueSendsItOnce)
{
    open();
    auto* slider = find().slider("Brightness:");
    ValueField* field = slider->valueField();
    ASSERT_TRUE(field->isVisible());
    EXPECT_EQ(field->text(), QStringLiteral("128"));
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "300");
    QTest::keyClick(field, Qt::Key_Return);
    viewtest::settle();

    const auto sent = setsTo(*opened.camera, "brightness");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].value, 255) << "clamped to the camera's range";
    EXPECT_EQ(field->text(), QStringLiteral("255"));
}

// The troublesome kind of camera: GET_CUR of some controls fails, so their values are unknown.
TEST_F(BasicPanels, ValuesTheCameraNeverGaveAreShownAsUnknown)
{
    open([](QJsonObject& m) {
        whiteBalanceOff(m);
        setMember(m, "sharpness", "trouble", QJsonObject{{"failsGetCur", true}});
        setMember(m, "whiteBalanceAuto", "trouble", QJsonObject{{"failsGetCur", true}});
    });
    const PanelFinder panels = find();
    ASSERT_FALSE(opened.controller().sharpness.get()->control->hasKnownValue);

    auto* sharpness = panels.slider("Sharpness:");
    EXPECT_FALSE(sharpness->hasKnownValue());
    EXPECT_EQ(sharpness->valueField()->text(), QStringLiteral("—"));
    EXPECT_TRUE(panels.slider("Contrast:")->hasKnownValue());
    EXPECT_EQ(panels.autoSwitch("White Balance")->checkState(), Qt::PartiallyChecked);

    // From the unknown state a click turns the switch on, as the user sees it.
    QTest::mouseClick(panels.autoSwitch("White Balance"), Qt::LeftButton);
    viewtest::settle();
    const auto sent = setsTo(*opened.camera, "whiteBalanceAuto");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].value, 1);
    EXPECT_EQ(panels.autoSwitch("White Balance")->checkState(), Qt::Checked);
    EXPECT_TRUE(setsTo(*opened.camera, "sharpness").empty()) << "an unknown value was sent";
}

TEST_F(BasicPanels, RefusedValueSpringsBack)
{
    open();
    const Address brightness = address("brightness");
    opened.camera->stallRequest(0x01, brightness.unit, brightness.selector);
    auto* slider = find().slider("Brightness:");

    slider->setValue(200);
    viewtest::settle();

    const auto sent = setsTo(*opened.camera, "brightness");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(sent[0].accepted);
    EXPECT_EQ(slider->value(), 128);
}

TEST_F(BasicPanels, ValuesTheCameraChangedByItselfAreShownWithoutWritingBack)
{
    open(); // automatic white balance: the camera moves the temperature itself
    const Address temperature = address("whiteBalance");
    ASSERT_TRUE(opened.camera->setCurrentValue(temperature.unit, temperature.selector, 5200));

    opened.device->readValues();
    viewtest::settle();

    EXPECT_EQ(find().slider("White Balance")->value(), 5200);
    EXPECT_TRUE(sets(*opened.camera).empty());
}

TEST_F(BasicPanels, RangeWithMinimumAboveMaximumShowsDisabledAtMinimum)
{
    open();
    // A camera that reports a signed range as raw unsigned bytes ends up here.
    auto control = opened.controller().contrast.get()->control;
    control->minimum = 65472;
    control->maximum = 64;
    opened.controller().contrast.set(std::make_shared<NumberCaptureDeviceProperty>(control));
    viewtest::settle();

    auto* slider = find().slider("Contrast:");
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_EQ(slider->value(), 65472);
    EXPECT_EQ(slider->minimum(), slider->maximum());
    EXPECT_TRUE(sets(*opened.camera).empty());
}

TEST_F(BasicPanels, EqualBoundsGiveASliderThatCannotMove)
{
    open([](QJsonObject& m) {
        setMember(m, "sharpness", "minimum", 3);
        setMember(m, "sharpness", "maximum", 3);
        setMember(m, "sharpness", "default", 3);
        setMember(m, "sharpness", "current", 3);
    });
    auto* slider = find().slider("Sharpness:");
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(slider->value(), 3);
    EXPECT_TRUE(sets(*opened.camera).empty());
}

} // namespace

// Another program changes brightness while the user drags its slider: the handle stays under
// the user's hand, other sliders show the other program's changes at once, and once the handle
// is let go the camera's value is shown.
TEST_F(BasicPanels, AnotherProgramsChangeNeverMovesTheHandleUnderTheUsersHand)
{
    open();
    auto events = std::make_shared<FakeControlChangeEvents>();
    ControlChangeFollower follower(opened.controller(), events);
    ASSERT_TRUE(eventloop::waitUntil([&] { return follower.isFollowing(); }));
    QSignalSpy reported(&follower, &ControlChangeFollower::changedElsewhere);
    auto* brightness = find().slider("Brightness:");
    auto* contrast = find().slider("Contrast:");
    const auto changeElsewhere = [&](const char* property, int value) {
        const Address a = address(property);
        opened.camera->setCurrentValue(a.unit, a.selector, value);
        events->changedElsewhere(a.unit, a.selector);
    };

    brightness->setSliderDown(true);
    brightness->setSliderPosition(140);
    viewtest::settle();
    ASSERT_EQ(setsTo(*opened.camera, "brightness").back().value, 140);

    changeElsewhere("brightness", 200);
    changeElsewhere("contrast", 20);
    ASSERT_TRUE(eventloop::waitUntil([&] { return reported.size() >= 1 && opened.controller().contrast.get()->value() == 20.0f; }));
    viewtest::settle();
    EXPECT_EQ(opened.controller().brightness.get()->value(), 200.0f);
    EXPECT_EQ(brightness->value(), 140) << "moved under the user's hand";
    EXPECT_EQ(contrast->value(), 20) << "another slider shows the change at once";

    brightness->setSliderDown(false);
    viewtest::settle();
    EXPECT_EQ(brightness->value(), 200) << "let go, the camera's value shows";
    EXPECT_EQ(setsTo(*opened.camera, "brightness").size(), 1u) << "showing it wrote nothing back";
}
