#include "ControllerFixture.h"
#include "FakeCameraControl.h"
#include "model/CameraIoThread.h"
#include "model/CameraProfileApplier.h"
#include "support/CameraIoSettle.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <atomic>
#include <ostream>
#include <thread>

// The camera's further controls in the controller: the read tick, automatic modes that hold
// controls, the record a profile keeps, applying it and Camera Default, and changes from the
// window coalesced on the camera's I/O thread.

namespace {

class MoreControlsTest : public ControllerFixture {
protected:
    void SetUp() override { open(); }
    void use(const FakeControlSet& fakes) { controller->setMoreControls(fakes.set()); }
};

// --- the read tick ---

struct TickCase {
    const char* name;
    ControlType type;
    uint32_t flags;
    bool knownBefore;    // the cache holds the camera's value already
    bool timedOutBefore; // the last read of it timed out
    bool read;           // the tick asks the camera
};

void PrintTo(const TickCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReadTick : public MoreControlsTest, public ::testing::WithParamInterface<TickCase> {};

TEST_P(ReadTick, AsksOnlyWhatMayHaveChangedOrWasNeverKnown)
{
    const TickCase& c = GetParam();
    FakeControlSet fakes;
    ControlInfo info;
    info.name = QStringLiteral("subject");
    info.group = QStringLiteral("image");
    info.type = c.type;
    info.maximum = 100;
    info.flags = c.flags;
    const auto control = fakes.add(info, 42);
    use(fakes);
    if (c.knownBefore)
        control->read();
    if (c.timedOutBefore) {
        control->readResult = UsbError::Timeout;
        controller->readValues();
        control->readResult = UsbError::Ok;
    }
    const int before = control->reads;

    controller->readValues();

    EXPECT_EQ(control->reads - before, c.read ? 1 : 0);
    if (c.read) {
        EXPECT_TRUE(control->hasKnownValue);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadTick,
    ::testing::Values(TickCase{"knownSteadyValue", ControlType::integer, 0, true, false, false},
                      TickCase{"knownVolatileValue", ControlType::integer, volatileValue, true, false, true},
                      TickCase{"neverKnown", ControlType::menu, 0, false, false, true},
                      TickCase{"neverKnownTimedOut", ControlType::integer, 0, false, true, false},
                      TickCase{"volatileTimedOut", ControlType::integer, volatileValue, true, true, false},
                      TickCase{"readOnlyStatusVolatile", ControlType::integer, readOnly | volatileValue, true, false,
                               true},
                      TickCase{"button", ControlType::button, 0, false, false, false},
                      TickCase{"relative", ControlType::relative, 0, false, false, false},
                      TickCase{"writeOnly", ControlType::integer, writeOnly, false, false, false}),
    [](const ::testing::TestParamInfo<TickCase>& info) { return std::string(info.param.name); });

TEST_F(MoreControlsTest, ATimedOutReadIsAskedAgainOnceTheCameraAnswersAnotherWay)
{
    // A profile applied reads every control (readAll), so a control that answers again is
    // back on the tick's list.
    FakeControlSet fakes;
    const auto control = fakes.add(QStringLiteral("gamma"), ControlType::integer, 5);
    use(fakes);
    control->readResult = UsbError::Timeout;
    controller->readValues();
    EXPECT_TRUE(controller->morePasses()->readTimedOut(*control));
    control->readResult = UsbError::Ok;
    controller->morePasses()->readAll();
    EXPECT_FALSE(controller->morePasses()->readTimedOut(*control));
    EXPECT_TRUE(control->hasKnownValue);
}

// --- automatic modes ---

TEST_F(MoreControlsTest, AnAutomaticModeOnMakesTheControlsItHoldsInactive)
{
    FakeControlSet fakes;
    const auto hueAuto = fakes.add(QStringLiteral("hueAuto"), ControlType::boolean, 1);
    ControlInfo hueInfo;
    hueInfo.name = QStringLiteral("hue");
    hueInfo.group = QStringLiteral("image");
    hueInfo.maximum = 100;
    hueInfo.lockedBy = QStringLiteral("hueAuto");
    const auto hue = fakes.add(hueInfo, 10);
    // Held by one of the fifteen: the full model starts with autofocus on.
    ControlInfo focusInfo = hueInfo;
    focusInfo.name = QStringLiteral("focusRelative");
    focusInfo.type = ControlType::relative;
    focusInfo.lockedBy = QStringLiteral("focusAuto");
    const auto focusRelative = fakes.add(focusInfo, 0);
    use(fakes);
    ASSERT_TRUE(controller->focusAuto.get()->isCapable);

    controller->focusAuto.get()->setValue(true);
    controller->readValues();
    EXPECT_TRUE(hue->currentFlags & inactive);
    EXPECT_TRUE(focusRelative->currentFlags & inactive);

    // Switched off from the window: the control is free at once, without waiting for a tick.
    controller->setControl(hueAuto, 0);
    EXPECT_FALSE(hue->currentFlags & inactive);
    controller->focusAuto.get()->setValue(false);
    controller->readValues();
    EXPECT_FALSE(focusRelative->currentFlags & inactive);
}

// --- the record a profile keeps ---

TEST_F(MoreControlsTest, TheRecordKeepsStorableControlsWithAKnownValueOnly)
{
    FakeControlSet fakes;
    fakes.add(QStringLiteral("hue"), ControlType::integer, -7);
    fakes.add(QStringLiteral("privacy"), ControlType::boolean, 1);
    fakes.add(QStringLiteral("logitech/led-mode"), ControlType::menu, 2, QStringLiteral("logitech"));
    fakes.add(QStringLiteral("v4l2/wide"), ControlType::integer64, int64_t{1} << 40);
    ControlInfo status;
    status.name = QStringLiteral("analogLockStatus");
    status.type = ControlType::integer;
    status.flags = readOnly;
    fakes.add(status, 1);
    fakes.add(QStringLiteral("zoomRelative"), ControlType::relative, 0);
    fakes.add(QStringLiteral("v4l2/reset"), ControlType::button, 0);
    fakes.add(QStringLiteral("gamma"), ControlType::integer, 120); // never read: unknown
    use(fakes);
    for (const auto& control : fakes.controls) {
        if (control->name() != QLatin1StringView("gamma"))
            control->read();
    }

    std::optional<DeviceSettings> answered;
    controller->whenAnswered([&](const DeviceSettings& settings) { answered = settings; });
    ASSERT_TRUE(answered);
    const QMap<QString, int64_t> expected{{QStringLiteral("hue"), -7},
                                          {QStringLiteral("privacy"), 1},
                                          {QStringLiteral("logitech/led-mode"), 2},
                                          {QStringLiteral("v4l2/wide"), int64_t{1} << 40}};
    EXPECT_EQ(answered->controls, expected);
    EXPECT_EQ(controller->currentSettings().controls, expected);
}

// --- applying a profile ---

TEST_F(MoreControlsTest, ApplyingSetsModesFirstSkipsWhatIsHeldAndNamesWhatTheCameraLacksOnce)
{
    FakeControlSet fakes;
    ControlInfo hue;
    hue.name = QStringLiteral("hue");
    hue.group = QStringLiteral("image");
    hue.minimum = -100;
    hue.maximum = 100;
    hue.lockedBy = QStringLiteral("hueAuto");
    fakes.add(hue, 0);
    fakes.add(QStringLiteral("gamma"), ControlType::integer, 50);
    fakes.add(QStringLiteral("hueAuto"), ControlType::boolean, 1);
    use(fakes);
    fakes.readAll();
    controller->setCameraName(QStringLiteral("Test Camera (usb-1)"));

    DeviceSettings settings = controller->currentSettings();
    settings.controls = {{QStringLiteral("hue"), 30},
                         {QStringLiteral("gamma"), 50}, // the camera holds it already
                         {QStringLiteral("hueAuto"), 0},
                         {QStringLiteral("logitech/led-mode"), 1},
                         {QStringLiteral("irisAbsolute"), 8}};
    QStringList warnings;
    static QStringList* sink = nullptr;
    sink = &warnings;
    const auto previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtWarningMsg && QByteArray(context.category) == "corvane.model.controller")
            *sink << text;
    });
    controller->apply(settings);
    controller->apply(settings);
    qInstallMessageHandler(previous);

    // The mode before the value it holds; the value the camera holds is not sent again.
    EXPECT_EQ(fakes.log->taken(), (QStringList{QStringLiteral("hueAuto=0"), QStringLiteral("hue=30")}));
    ASSERT_EQ(warnings.size(), 1) << "said once, for both applications: " << warnings.join(u'|').toStdString();
    EXPECT_TRUE(warnings[0].contains(QLatin1StringView("Test Camera (usb-1)")));
    EXPECT_TRUE(warnings[0].contains(QLatin1StringView("irisAbsolute")));
    EXPECT_TRUE(warnings[0].contains(QLatin1StringView("logitech/led-mode")));
    // Skipped is not refused: the check of the pass names none of them.
    EXPECT_TRUE(CameraProfileApplier::refusedSettings(*controller, settings).isEmpty());
}

TEST_F(MoreControlsTest, AValueTheCameraKeptToItsRangeIsRefused)
{
    FakeControlSet fakes;
    const auto gamma = fakes.add(QStringLiteral("gamma"), ControlType::integer, 50);
    gamma->keepsTo = std::pair<int64_t, int64_t>{0, 80};
    use(fakes);
    fakes.readAll();
    DeviceSettings settings = controller->currentSettings();
    settings.controls = {{QStringLiteral("gamma"), 95}};
    controller->apply(settings);
    EXPECT_EQ(gamma->held, 80);
    EXPECT_EQ(CameraProfileApplier::refusedSettings(*controller, settings), QStringList{QStringLiteral("gamma")});
}

TEST_F(MoreControlsTest, CameraDefaultResetsControlsWithADefaultOnly)
{
    FakeControlSet fakes;
    ControlInfo withDefault;
    withDefault.name = QStringLiteral("hue");
    withDefault.maximum = 100;
    withDefault.defaultValue = 12;
    withDefault.hasDefault = true;
    fakes.add(withDefault, 60);
    fakes.add(QStringLiteral("gamma"), ControlType::integer, 70); // no default given
    ControlInfo status = withDefault;
    status.name = QStringLiteral("analogLockStatus");
    status.flags = readOnly;
    fakes.add(status, 1);
    use(fakes);
    fakes.readAll();

    controller->resetToDefaults();

    EXPECT_EQ(fakes.log->taken(), QStringList{QStringLiteral("hue=12")});
    const DeviceSettings defaults = CameraProfileApplier::defaultSettings(*controller);
    EXPECT_EQ(defaults.controls, (QMap<QString, int64_t>{{QStringLiteral("hue"), 12}}));
    EXPECT_FALSE(CameraProfileApplier::refusedSettings(*controller, defaults, CameraProfileApplier::Pass::reset)
                     .contains(QStringLiteral("hue")));
}

// --- changes from the window ---

TEST_F(MoreControlsTest, ADragSendsItsLatestValueAndActionsAreEachSent)
{
    FakeControlSet fakes;
    const auto hue = fakes.add(QStringLiteral("hue"), ControlType::integer, 0);
    const auto pan = fakes.add(QStringLiteral("panRelative"), ControlType::relative, 0);
    use(fakes);
    CameraIoThread io;
    controller->setIoThread(&io);

    // The camera is busy with an earlier request while the user drags.
    std::atomic<bool> release{false};
    io.submit([&release] {
        while (!release)
            std::this_thread::yield();
    });
    for (int v = 1; v <= 20; ++v)
        controller->setControl(hue, v);
    controller->pressControl(pan, 3);
    controller->pressControl(pan, 0);
    bool answered = false;
    controller->setControl(hue, 21, [&answered] { answered = true; });
    release = true;
    ASSERT_TRUE(settleCameraIo());

    EXPECT_EQ(fakes.log->taken(),
              (QStringList{QStringLiteral("panRelative=3"), QStringLiteral("panRelative=0"), QStringLiteral("hue=21")}));
    EXPECT_TRUE(answered);
    EXPECT_EQ(hue->value, 21);
    controller->setIoThread(nullptr);
}

} // namespace
