#include "ControllerFixture.h"

#include <QSignalSpy>

#include <functional>
#include <string>

using TestCameras::address;
using TestCameras::CT;
using TestCameras::le;
using TestCameras::PU;
using TestCameras::Sent;

namespace {

using Addresses = std::vector<std::pair<uint8_t, uint8_t>>;

// Every pass visits the properties in this order (pan/tilt is two requests).
Addresses tableOrder()
{
    Addresses order;
    for (const char* name : {"exposureMode", "exposureTime", "gain", "brightness", "contrast", "saturation",
                             "sharpness", "whiteBalanceAuto", "whiteBalance", "powerLineFrequency",
                             "backlightCompensation", "zoomAbsolute", "panTiltAbsolute", "panTiltAbsolute",
                             "focusAuto", "focusAbsolute"}) {
        const auto a = address(name);
        order.emplace_back(a.unit, a.selector);
    }
    return order;
}

using DeviceControllerTest = ControllerFixture;

TEST_F(DeviceControllerTest, NoPropertiesNoController)
{
    EXPECT_EQ(DeviceController::create(nullptr), nullptr);
}

TEST_F(DeviceControllerTest, CurrentSettingsMapsEveryPropertyWithoutARequest)
{
    open();
    const DeviceSettings s = controller->currentSettings();

    EXPECT_EQ(s.exposureMode, 4);
    EXPECT_EQ(s.exposureTime, 300.0f);
    EXPECT_EQ(s.gain, 192.0f);
    EXPECT_EQ(s.brightness, 100.0f);
    EXPECT_EQ(s.contrast, 45.0f);
    EXPECT_EQ(s.saturation, 50.0f);
    EXPECT_EQ(s.sharpness, 30.0f);
    EXPECT_FALSE(s.whiteBalanceAuto);
    EXPECT_EQ(s.whiteBalance, 4600.0f);
    EXPECT_EQ(s.powerline, 2.0f);
    EXPECT_EQ(s.backlightCompensation, 3.0f);
    EXPECT_EQ(s.zoom, 150.0f);
    // The record's pan carries the control's first value, which is the tilt angle (-10 deg), and
    // its tilt the pan angle (20 deg): stored profiles use this pairing.
    EXPECT_EQ(s.pan, -10.0f);
    EXPECT_EQ(s.tilt, 20.0f);
    EXPECT_TRUE(s.focusAuto);
    EXPECT_EQ(s.focus, 55.0f);
    EXPECT_TRUE(camera->requestLog().empty());
}

TEST_F(DeviceControllerTest, WriteValuesSendsEveryCachedValueInTableOrder)
{
    open();
    controller->writeValues();

    EXPECT_EQ(TestCameras::setAddresses(*camera), tableOrder());
    const auto requests = sent();
    ASSERT_EQ(requests.size(), 16u);
    // Autofocus is on, so the camera refuses the focus position; it is still sent, last.
    for (size_t i = 0; i + 1 < requests.size(); ++i)
        EXPECT_TRUE(requests[i].accepted) << "unit " << int(requests[i].unit) << " selector " << int(requests[i].selector);
    EXPECT_EQ(requests[14], (Sent{CT, 0x08, {0x01}, true}));
    EXPECT_EQ(requests[15], (Sent{CT, 0x06, le(55, 2), false}));
    EXPECT_EQ(requests[1].data, le(300, 4));  // exposure time: four bytes
    EXPECT_EQ(requests[9].data, le(2, 1));    // power-line frequency: one byte
}

TEST_F(DeviceControllerTest, ApplyingTheCurrentRecordSendsOnlyTheExposureMode)
{
    open();
    controller->apply(controller->currentSettings());

    EXPECT_EQ(sent(), (std::vector<Sent>{{CT, 0x02, {0x04}, true}}));
}

TEST_F(DeviceControllerTest, ApplyTurnsAutomaticWhiteBalanceOffBeforeSettingTheTemperature)
{
    auto model = TestCameras::fullModel();
    TestCameras::setMember(model, "whiteBalanceAuto", "current", 1);
    open(model);
    DeviceSettings s = controller->currentSettings();
    s.whiteBalanceAuto = false;
    s.whiteBalance = 5200.0f;

    controller->apply(s);

    // The camera refuses a manual temperature while automatic white balance is on, so the
    // order is what makes the profile take effect.
    EXPECT_EQ(sent(), (std::vector<Sent>{{CT, 0x02, {0x04}, true},
                                         {PU, 0x0B, {0x00}, true},
                                         {PU, 0x0A, le(5200, 2), true}}));
    EXPECT_EQ(controller->whiteBalance.get()->value(), 5200.0f);
}

TEST_F(DeviceControllerTest, ApplySendsNumbersAsTheirIntegerPart)
{
    open();
    DeviceSettings s = controller->currentSettings();
    s.brightness = 60.9f;
    s.pan = 4.5f;  // first value: tilt
    s.tilt = 20.0f; // unchanged pan angle: nothing for it

    controller->apply(s);

    auto payload = [](int32_t pan, int32_t tilt) {
        auto bytes = le(pan, 4);
        const auto t = le(tilt, 4);
        bytes.insert(bytes.end(), t.begin(), t.end());
        return bytes;
    };
    EXPECT_EQ(sent(), (std::vector<Sent>{{CT, 0x02, {0x04}, true},
                                         {PU, 0x02, le(60, 2), true},
                                         {CT, 0x0D, payload(72000, 4 * 3600), true}}));
}

struct ModeCase {
    int64_t raw;
    uint8_t sentByte;
};

void PrintTo(const ModeCase& c, std::ostream* os)
{
    *os << c.raw;
}

class ApplyExposureMode : public ControllerFixture, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ApplyExposureMode, NamedModesApplyAsTheyAreOthersApplyAuto)
{
    open();
    DeviceSettings s = controller->currentSettings();
    s.exposureMode = GetParam().raw;

    controller->apply(s);

    const auto requests = sent();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front(), (Sent{CT, 0x02, {GetParam().sentByte}, true}));
}

INSTANTIATE_TEST_SUITE_P(Table, ApplyExposureMode,
                         ::testing::Values(ModeCase{1, 0x01}, ModeCase{2, 0x02}, ModeCase{4, 0x04}, ModeCase{8, 0x08},
                                           ModeCase{3, 0x02}, ModeCase{0, 0x02}, ModeCase{16, 0x02},
                                           ModeCase{-1, 0x02}),
                         [](const auto& info) {
                             const int64_t raw = info.param.raw;
                             return "raw" + (raw < 0 ? "Minus" + std::to_string(-raw) : std::to_string(raw));
                         });

// A camera without focus gave no default for it either: the reset leaves focus alone (it would
// have sent the cache's zero) and resets the rest.
TEST_F(DeviceControllerTest, ResetOnACameraWithoutFocusSendsNoFocusAndResetsTheRest)
{
    auto model = TestCameras::fullModel();
    TestCameras::removeControl(model, "focusAuto");
    TestCameras::removeControl(model, "focusAbsolute");
    open(model);

    controller->resetToDefaults();

    Addresses withoutFocus = tableOrder();
    withoutFocus.resize(14);
    EXPECT_EQ(TestCameras::setAddresses(*camera), withoutFocus);
    const auto requests = sent();
    for (size_t i = 0; i < requests.size(); ++i)
        EXPECT_TRUE(requests[i].accepted) << "request " << i;

    const DeviceSettings s = controller->currentSettings();
    EXPECT_EQ(s.exposureMode, 1);
    EXPECT_EQ(s.exposureTime, 166.0f);
    EXPECT_EQ(s.gain, 64.0f);
    EXPECT_EQ(s.brightness, 128.0f);
    EXPECT_EQ(s.contrast, 32.0f);
    EXPECT_EQ(s.saturation, 48.0f);
    EXPECT_EQ(s.sharpness, 24.0f);
    EXPECT_FALSE(s.whiteBalanceAuto);
    EXPECT_EQ(s.whiteBalance, 4000.0f);
    EXPECT_EQ(s.powerline, 3.0f);
    EXPECT_EQ(s.backlightCompensation, 2.0f);
    EXPECT_EQ(s.zoom, 100.0f);
    EXPECT_EQ(s.pan, -2.0f);
    EXPECT_EQ(s.tilt, 5.0f);
}

TEST_F(DeviceControllerTest, PassesAnnounceNothingButAssigningAPropertyDoes)
{
    open();
    QSignalSpy spy(controller.get(), &ObservableObject::objectWillChange);
    const DeviceSettings record = controller->currentSettings();

    const std::vector<std::pair<const char*, std::function<void()>>> passes{
        {"writeValues", [&] { controller->writeValues(); }},
        {"apply", [&] { controller->apply(record); }},
        {"resetToDefaults", [&] { controller->resetToDefaults(); }},
    };
    for (const auto& [name, pass] : passes) {
        pass();
        EXPECT_EQ(spy.count(), 0) << name;
    }

    // The views' path: change the value inside, assign the object back.
    auto brightness = controller->brightness.get();
    brightness->setValue(77.0f);
    controller->brightness.set(brightness);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(controller->brightness.get()->value(), 77.0f);
}

} // namespace
