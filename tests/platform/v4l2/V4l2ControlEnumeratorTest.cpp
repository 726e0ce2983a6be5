#include "support/FakeV4l2Driver.h"

#include "platform/v4l2/V4l2ControlEnumerator.h"
#include "platform/v4l2/V4l2Interface.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Private ids of a driver's own class, as vivid and the UVC driver's extension-unit mappings use.
constexpr uint32_t kUserClass = V4L2_CTRL_CLASS_USER | 1;
constexpr uint32_t kCameraClass = V4L2_CTRL_CLASS_CAMERA | 1;
constexpr uint32_t kPrivate = V4L2_CID_USER_BASE + 0x1000;

FakeV4l2Driver::Control control(uint32_t type, const char* name, int64_t minimum = 0, int64_t maximum = 255)
{
    FakeV4l2Driver::Control c;
    c.type = type;
    c.name = name;
    c.minimum = minimum;
    c.maximum = maximum;
    return c;
}

class V4l2ControlEnumeratorTest : public ::testing::Test {
protected:
    std::vector<std::shared_ptr<V4l2DriverControl>> enumerate()
    {
        V4l2ControlEnumerator enumerator(ioctl);
        auto controls = enumerator.enumerate();
        stoppedBy = enumerator.stoppedBy();
        return controls;
    }
    static std::shared_ptr<V4l2DriverControl> find(const std::vector<std::shared_ptr<V4l2DriverControl>>& controls,
                                                   uint32_t id)
    {
        const auto it = std::find_if(controls.begin(), controls.end(), [&](const auto& c) { return c->id() == id; });
        return it == controls.end() ? nullptr : *it;
    }
    static std::vector<uint32_t> ids(const std::vector<std::shared_ptr<V4l2DriverControl>>& controls)
    {
        std::vector<uint32_t> result;
        for (const auto& c : controls)
            result.push_back(c->id());
        return result;
    }

    std::shared_ptr<FakeV4l2Driver> driver = std::make_shared<FakeV4l2Driver>();
    std::shared_ptr<FakeV4l2Ioctl> ioctl = std::make_shared<FakeV4l2Ioctl>(driver);
    int stoppedBy = -1;
};

// One control of each type the driver may list, as the window, profiles and the command line see
// it: type, name, label, group, range, default and menu.
TEST_F(V4l2ControlEnumeratorTest, EveryTypeIsDescribedFromTheDriversQuery)
{
    driver->add(kUserClass, control(V4L2_CTRL_TYPE_CTRL_CLASS, "User Controls", 0, 0)).flags =
        V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_WRITE_ONLY;
    driver->add(kCameraClass, control(V4L2_CTRL_TYPE_CTRL_CLASS, "Camera Controls", 0, 0));
    auto& hue = driver->add(V4L2_CID_HUE, control(V4L2_CTRL_TYPE_INTEGER, "Hue", -180, 180));
    hue.step = 2;
    hue.defaultValue = 10;
    driver->add(kPrivate + 0, control(V4L2_CTRL_TYPE_BOOLEAN, "Boolean", 0, 1)).defaultValue = 1;
    auto& menu = driver->add(kPrivate + 1, control(V4L2_CTRL_TYPE_MENU, "Menu", 0, 2));
    menu.menuNames = {{0, "Off"}, {1, "Slow"}, {2, "Fast"}};
    menu.defaultValue = 1;
    auto& intMenu = driver->add(kPrivate + 2, control(V4L2_CTRL_TYPE_INTEGER_MENU, "Integer Menu", 0, 1));
    intMenu.menuValues = {{0, -5}, {1, 1LL << 40}};
    driver->add(kPrivate + 3, control(V4L2_CTRL_TYPE_BUTTON, "Button", 0, 0)).flags =
        V4L2_CTRL_FLAG_WRITE_ONLY | V4L2_CTRL_FLAG_EXECUTE_ON_WRITE;
    driver->add(kPrivate + 4, control(V4L2_CTRL_TYPE_BITMASK, "Bitmask", 0, 0x8000000f)).defaultValue = 0x8000000a;
    auto& wide = driver->add(kPrivate + 5, control(V4L2_CTRL_TYPE_INTEGER64, "Integer 64 Bits", INT64_MIN, INT64_MAX));
    wide.defaultValue = -(1LL << 35);
    auto& string = driver->add(kPrivate + 6, control(V4L2_CTRL_TYPE_STRING, "String", 2, 4));
    string.step = 1;
    driver->add(V4L2_CID_IRIS_ABSOLUTE, control(V4L2_CTRL_TYPE_INTEGER, "Iris, Absolute", 0, 10));

    const auto controls = enumerate();
    EXPECT_EQ(stoppedBy, 0);
    ASSERT_EQ(ids(controls), (std::vector<uint32_t>{V4L2_CID_HUE, kPrivate, kPrivate + 1, kPrivate + 2, kPrivate + 3,
                                                    kPrivate + 4, kPrivate + 5, kPrivate + 6, V4L2_CID_IRIS_ABSOLUTE}))
        << "class entries are groups, not controls";

    const struct {
        uint32_t id;
        ControlType type;
        const char* name;
        const char* label;
        const char* group;
        int64_t minimum, maximum, step;
        bool hasDefault;
        int64_t defaultValue;
    } rows[] = {
        {V4L2_CID_HUE, ControlType::integer, "hue", "Hue", "User Controls", -180, 180, 2, true, 10},
        {kPrivate, ControlType::boolean, "v4l2/boolean", "Boolean", "User Controls", 0, 1, 1, true, 1},
        {kPrivate + 1, ControlType::menu, "v4l2/menu", "Menu", "User Controls", 0, 2, 1, true, 1},
        {kPrivate + 2, ControlType::integerMenu, "v4l2/integer-menu", "Integer Menu", "User Controls", 0, 1, 1, true, 0},
        {kPrivate + 3, ControlType::button, "v4l2/button", "Button", "User Controls", 0, 0, 1, false, 0},
        {kPrivate + 4, ControlType::bitmask, "v4l2/bitmask", "Bitmask", "User Controls", 0, 0x8000000f, 1, true, 0x8000000a},
        {kPrivate + 5, ControlType::integer64, "v4l2/integer-64-bits", "Integer 64 Bits", "User Controls", INT64_MIN,
         INT64_MAX, 1, true, -(1LL << 35)},
        {kPrivate + 6, ControlType::string, "v4l2/string", "String", "User Controls", 2, 4, 1, false, 0},
        {V4L2_CID_IRIS_ABSOLUTE, ControlType::integer, "irisAbsolute", "Iris, Absolute", "Camera Controls", 0, 10, 1, true, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        const auto c = find(controls, row.id);
        ASSERT_TRUE(c);
        const ControlInfo& info = c->info();
        EXPECT_EQ(info.type, row.type);
        EXPECT_EQ(info.name, QString::fromLatin1(row.name));
        EXPECT_EQ(info.label, QString::fromLatin1(row.label));
        EXPECT_EQ(info.group, QString::fromLatin1(row.group));
        EXPECT_EQ(info.minimum, row.minimum);
        EXPECT_EQ(info.maximum, row.maximum);
        EXPECT_EQ(info.step, row.step);
        EXPECT_EQ(info.hasDefault, row.hasDefault);
        if (row.hasDefault) {
            EXPECT_EQ(info.defaultValue, row.defaultValue);
        }
    }

    const auto& menuEntries = find(controls, kPrivate + 1)->info().menu;
    ASSERT_EQ(menuEntries.size(), 3u);
    EXPECT_EQ(menuEntries[2].value, 2);
    EXPECT_EQ(menuEntries[2].name, QStringLiteral("Fast"));
    const auto& intEntries = find(controls, kPrivate + 2)->info().menu;
    ASSERT_EQ(intEntries.size(), 2u);
    // An integer menu's entry is set by its index, as any menu's; its number is what it shows.
    EXPECT_EQ(intEntries[0].value, 0);
    EXPECT_EQ(intEntries[0].name, QStringLiteral("-5"));
    EXPECT_EQ(intEntries[1].value, 1);
    EXPECT_EQ(intEntries[1].name, QStringLiteral("1099511627776"));
}

TEST_F(V4l2ControlEnumeratorTest, FlagsAreKeptAndDisabledControlsLeftOut)
{
    const struct {
        uint32_t v4l2Flags;
        uint32_t flags;
    } rows[] = {
        {0, 0},
        {V4L2_CTRL_FLAG_READ_ONLY, readOnly},
        {V4L2_CTRL_FLAG_WRITE_ONLY, writeOnly},
        {V4L2_CTRL_FLAG_INACTIVE, inactive},
        {V4L2_CTRL_FLAG_GRABBED, grabbed},
        {V4L2_CTRL_FLAG_VOLATILE, volatileValue},
        // How to show a control or when the driver acts is not the control's state.
        {V4L2_CTRL_FLAG_UPDATE | V4L2_CTRL_FLAG_SLIDER | V4L2_CTRL_FLAG_EXECUTE_ON_WRITE, 0},
        {V4L2_CTRL_FLAG_INACTIVE | V4L2_CTRL_FLAG_VOLATILE | V4L2_CTRL_FLAG_SLIDER, inactive | volatileValue},
        {V4L2_CTRL_FLAG_DISABLED, disabled},
    };
    uint32_t id = kPrivate;
    for (const auto& row : rows)
        driver->add(id++, control(V4L2_CTRL_TYPE_INTEGER, "Control")).flags = row.v4l2Flags;

    const auto controls = enumerate();
    id = kPrivate;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.v4l2Flags);
        const auto c = find(controls, id++);
        if (row.flags & disabled) {
            EXPECT_FALSE(c) << "a disabled control is one the camera does not have";
            continue;
        }
        ASSERT_TRUE(c);
        EXPECT_EQ(c->info().flags, row.flags);
        EXPECT_EQ(c->currentFlags.load(), row.flags);
    }
}

TEST_F(V4l2ControlEnumeratorTest, MenusSkipTheEntriesTheDriverRefuses)
{
    // The UVC driver answers only the entries the camera offers: here 1 and 3 of 0..4.
    auto& menu = driver->add(kPrivate, control(V4L2_CTRL_TYPE_MENU, "Menu", 0, 4));
    menu.menuNames = {{0, "A"}, {2, "C"}, {4, "E"}};
    auto& intMenu = driver->add(kPrivate + 1, control(V4L2_CTRL_TYPE_INTEGER_MENU, "Integer Menu", 1, 3));
    intMenu.menuValues = {{1, 100}, {3, 300}};
    // A menu the driver answers no entry of is nothing to choose from.
    driver->add(kPrivate + 2, control(V4L2_CTRL_TYPE_MENU, "Empty", 0, 3));

    const auto controls = enumerate();
    EXPECT_EQ(stoppedBy, 0);
    ASSERT_EQ(ids(controls), (std::vector<uint32_t>{kPrivate, kPrivate + 1}));
    const auto& entries = controls[0]->info().menu;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].value, 0);
    EXPECT_EQ(entries[1].value, 2);
    EXPECT_EQ(entries[1].name, QStringLiteral("C"));
    EXPECT_EQ(entries[2].value, 4);
    const auto& values = controls[1]->info().menu;
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].value, 1);
    EXPECT_EQ(values[0].name, QStringLiteral("100"));
    EXPECT_EQ(values[1].value, 3);
    EXPECT_EQ(values[1].name, QStringLiteral("300"));
}

// An unplug or a refused query part-way ends the walk, and what was read before it is kept.
TEST_F(V4l2ControlEnumeratorTest, ADriverErrorMidwayKeepsWhatWasRead)
{
    for (uint32_t i = 0; i < 5; ++i) {
        auto& menu = driver->add(kPrivate + i, control(V4L2_CTRL_TYPE_MENU, "Menu", 0, 1));
        menu.menuNames = {{0, "Off"}, {1, "On"}};
    }

    driver->laterFailures[FakeV4l2Driver::Op::queryControl] = {3, ENODEV};
    auto controls = enumerate();
    EXPECT_EQ(stoppedBy, ENODEV);
    EXPECT_EQ(ids(controls), (std::vector<uint32_t>{kPrivate, kPrivate + 1, kPrivate + 2}));
    EXPECT_EQ(controls.back()->info().menu.size(), 2u);

    // A menu entry refused otherwise than as a hole: that control is not half-described.
    driver->laterFailures.clear();
    driver->succeeded.clear();
    driver->laterFailures[FakeV4l2Driver::Op::queryMenu] = {5, EIO};
    controls = enumerate();
    EXPECT_EQ(stoppedBy, EIO);
    EXPECT_EQ(ids(controls), (std::vector<uint32_t>{kPrivate, kPrivate + 1}));

    // Refused from the first query on: nothing, and why.
    driver->laterFailures.clear();
    driver->failures[FakeV4l2Driver::Op::queryControl] = ENOTTY;
    EXPECT_TRUE(enumerate().empty());
    EXPECT_EQ(stoppedBy, ENOTTY);
}

TEST_F(V4l2ControlEnumeratorTest, TheFifteenSettingsStayWhereTheyAreShown)
{
    const uint32_t shown[] = {V4L2_CID_BRIGHTNESS,
                              V4L2_CID_CONTRAST,
                              V4L2_CID_SATURATION,
                              V4L2_CID_SHARPNESS,
                              V4L2_CID_GAIN,
                              V4L2_CID_AUTO_WHITE_BALANCE,
                              V4L2_CID_WHITE_BALANCE_TEMPERATURE,
                              V4L2_CID_POWER_LINE_FREQUENCY,
                              V4L2_CID_BACKLIGHT_COMPENSATION,
                              V4L2_CID_EXPOSURE_AUTO,
                              V4L2_CID_EXPOSURE_ABSOLUTE,
                              V4L2_CID_ZOOM_ABSOLUTE,
                              V4L2_CID_PAN_ABSOLUTE,
                              V4L2_CID_TILT_ABSOLUTE,
                              V4L2_CID_FOCUS_AUTO,
                              V4L2_CID_FOCUS_ABSOLUTE};
    for (uint32_t id : shown) {
        auto& c = driver->add(id, control(V4L2_CTRL_TYPE_INTEGER, "Setting"));
        c.menuItems = {0, 1, 2, 3};
    }
    driver->controls[V4L2_CID_EXPOSURE_AUTO].type = V4L2_CTRL_TYPE_MENU;
    driver->controls[V4L2_CID_POWER_LINE_FREQUENCY].type = V4L2_CTRL_TYPE_MENU;
    // Not among the fifteen, though the class-request transport carries them too.
    driver->add(V4L2_CID_GAMMA, control(V4L2_CTRL_TYPE_INTEGER, "Gamma"));
    driver->add(V4L2_CID_EXPOSURE_AUTO_PRIORITY, control(V4L2_CTRL_TYPE_BOOLEAN, "Exposure, Dynamic Framerate", 0, 1));
    driver->add(V4L2_CID_PRIVACY, control(V4L2_CTRL_TYPE_BOOLEAN, "Privacy", 0, 1)).flags = V4L2_CTRL_FLAG_READ_ONLY;

    const auto controls = enumerate();
    std::vector<uint32_t> expected{V4L2_CID_GAMMA, V4L2_CID_EXPOSURE_AUTO_PRIORITY, V4L2_CID_PRIVACY};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ids(controls), expected);
}

TEST_F(V4l2ControlEnumeratorTest, CompoundControlsOtherThanAStringAreNotShown)
{
    driver->add(kPrivate, control(V4L2_CTRL_TYPE_STRING, "String", 0, 8));
    driver->add(kPrivate + 1, control(V4L2_CTRL_TYPE_U8, "U8 Array", 0, 255)).nrOfDims = 1;
    auto& array = driver->add(kPrivate + 2, control(V4L2_CTRL_TYPE_INTEGER, "S32 2 Element Array"));
    array.nrOfDims = 1;
    array.elems = 2;
    auto& strings = driver->add(kPrivate + 3, control(V4L2_CTRL_TYPE_STRING, "String Array", 0, 8));
    strings.nrOfDims = 1;
    strings.elems = 3;
    driver->add(kPrivate + 4, control(V4L2_CTRL_TYPE_AREA, "Area"));
    driver->add(kPrivate + 5, control(V4L2_CTRL_TYPE_H264_SPS, "H264 Sequence Parameter Set"));
    driver->add(kPrivate + 6, control(V4L2_CTRL_TYPE_BOOLEAN, "After", 0, 1));

    const auto controls = enumerate();
    EXPECT_EQ(stoppedBy, 0);
    EXPECT_EQ(ids(controls), (std::vector<uint32_t>{kPrivate, kPrivate + 6})) << "the walk goes on past compound controls";
}

TEST_F(V4l2ControlEnumeratorTest, NamesAreStable)
{
    const struct {
        uint32_t id;
        const char* driverName;
        const char* name;
    } rows[] = {
        // The controls the UVC driver maps from standard UVC controls keep the names the
        // class-request catalogue gives them.
        {V4L2_CID_HUE, "Hue", "hue"},
        {V4L2_CID_HUE_AUTO, "Hue, Automatic", "hueAuto"},
        {V4L2_CID_GAMMA, "Gamma", "gamma"},
        {V4L2_CID_BLUE_BALANCE, "Blue Balance", "whiteBalanceBlue"},
        {V4L2_CID_RED_BALANCE, "Red Balance", "whiteBalanceRed"},
        {V4L2_CID_EXPOSURE_AUTO_PRIORITY, "Exposure, Dynamic Framerate", "exposurePriority"},
        {V4L2_CID_IRIS_ABSOLUTE, "Iris, Absolute", "irisAbsolute"},
        {V4L2_CID_IRIS_RELATIVE, "Iris, Relative", "irisRelative"},
        {V4L2_CID_FOCUS_RELATIVE, "Focus, Relative", "focusRelative"},
        {V4L2_CID_ZOOM_CONTINUOUS, "Zoom, Continuous", "zoomRelative"},
        {V4L2_CID_PAN_SPEED, "Pan, Speed", "panRelative"},
        {V4L2_CID_TILT_SPEED, "Tilt, Speed", "tiltRelative"},
        {V4L2_CID_PRIVACY, "Privacy", "privacy"},
        // Every other one by its driver's name.
        {kPrivate, "Gain, Automatic", "v4l2/gain-automatic"},
        {kPrivate, "Test Pattern (2)", "v4l2/test-pattern-2"},
        {kPrivate, "  LED1 Mode  ", "v4l2/led1-mode"},
        {V4L2_CID_PAN_RELATIVE, "Pan, Relative", "v4l2/pan-relative"},
        {kPrivate, "Größe", "v4l2/gr-e"},
        {0x0a046d05, "%%", "v4l2/0x0a046d05"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(V4l2ControlEnumerator::stableName(row.id, QString::fromUtf8(row.driverName)), QString::fromLatin1(row.name))
            << row.driverName;
}

TEST_F(V4l2ControlEnumeratorTest, GroupsNamesAndLocksOverTheWholeList)
{
    // No class entry for the camera class: a driver that lists none still groups its controls.
    driver->add(kUserClass, control(V4L2_CTRL_TYPE_CTRL_CLASS, "Benutzer", 0, 0));
    driver->add(V4L2_CID_HUE, control(V4L2_CTRL_TYPE_INTEGER, "Hue")).flags = V4L2_CTRL_FLAG_INACTIVE;
    driver->add(V4L2_CID_HUE_AUTO, control(V4L2_CTRL_TYPE_BOOLEAN, "Hue, Automatic", 0, 1));
    driver->add(kPrivate, control(V4L2_CTRL_TYPE_INTEGER, "Mode"));
    driver->add(V4L2_CID_CAMERA_CLASS_BASE + 0x100, control(V4L2_CTRL_TYPE_INTEGER, "Mode"));
    driver->add(V4L2_CID_GAMMA, control(V4L2_CTRL_TYPE_INTEGER, "Gamma"));

    const auto controls = enumerate();
    ASSERT_EQ(controls.size(), 5u);
    EXPECT_EQ(find(controls, V4L2_CID_HUE)->info().group, QStringLiteral("Benutzer"));
    EXPECT_EQ(find(controls, V4L2_CID_CAMERA_CLASS_BASE + 0x100)->info().group, QStringLiteral("Camera Controls"));
    // The automatic mode listed after the control it holds is still named as its holder.
    EXPECT_EQ(find(controls, V4L2_CID_HUE)->info().lockedBy, QStringLiteral("hueAuto"));
    EXPECT_EQ(find(controls, V4L2_CID_GAMMA)->info().lockedBy, QString());
    // Two controls named alike keep names of their own, each the same on every enumeration.
    EXPECT_EQ(find(controls, kPrivate)->name(), QStringLiteral("v4l2/mode"));
    EXPECT_EQ(find(controls, V4L2_CID_CAMERA_CLASS_BASE + 0x100)->name(), QStringLiteral("v4l2/mode-009a0a00"));

    // Without the automatic mode, nothing holds hue.
    driver->controls.erase(V4L2_CID_HUE_AUTO);
    EXPECT_EQ(find(enumerate(), V4L2_CID_HUE)->info().lockedBy, QString());
}

// The driver's continuous zoom, pan and tilt move while the value is not 0, in the direction of
// its sign: a press-and-hold control, whose speeds are the range's size.
TEST_F(V4l2ControlEnumeratorTest, ContinuousMotionIsARelativeControl)
{
    driver->add(V4L2_CID_PAN_SPEED, control(V4L2_CTRL_TYPE_INTEGER, "Pan, Speed", -7, 7));
    driver->add(V4L2_CID_ZOOM_CONTINUOUS, control(V4L2_CTRL_TYPE_INTEGER, "Zoom, Continuous", -3, 3));
    const auto controls = enumerate();
    const auto pan = find(controls, V4L2_CID_PAN_SPEED);
    ASSERT_TRUE(pan);
    EXPECT_EQ(pan->info().type, ControlType::relative);
    EXPECT_EQ(pan->info().minimum, 1);
    EXPECT_EQ(pan->info().maximum, 7);
    EXPECT_EQ(pan->write(-7), UsbError::Ok);
    ASSERT_EQ(driver->setCalls.size(), 1u);
    EXPECT_EQ(driver->setCalls[0][0].value, -7) << "the sign is the direction";
    EXPECT_FALSE(pan->hasKnownValue) << "a step is an action, not a state";
}

class V4l2DriverControlTest : public V4l2ControlEnumeratorTest {
protected:
    std::shared_ptr<V4l2DriverControl> only()
    {
        auto controls = enumerate();
        EXPECT_EQ(controls.size(), 1u);
        return controls.empty() ? nullptr : controls[0];
    }
};

TEST_F(V4l2DriverControlTest, SixtyFourBitValuesRoundTrip)
{
    auto& wide = driver->add(kPrivate, control(V4L2_CTRL_TYPE_INTEGER64, "Wide", INT64_MIN, INT64_MAX));
    wide.value = -(1LL << 40) - 3;
    const auto c = only();
    ASSERT_TRUE(c);
    ASSERT_EQ(c->read(), UsbError::Ok);
    EXPECT_EQ(c->value.load(), -(1LL << 40) - 3) << "read in the request's 64-bit member";

    const int64_t big = (1LL << 53) + 7;
    ASSERT_EQ(c->write(big), UsbError::Ok);
    EXPECT_EQ(driver->controls[kPrivate].value, big) << "sent in the request's 64-bit member";
    EXPECT_EQ(c->value.load(), big);
}

TEST_F(V4l2DriverControlTest, ThirtyTwoBitValuesAreSignedAndClampedByTheDriver)
{
    auto& c32 = driver->add(kPrivate, control(V4L2_CTRL_TYPE_INTEGER, "Offset", -100, 100));
    c32.value = -42;
    const auto c = only();
    ASSERT_EQ(c->read(), UsbError::Ok);
    EXPECT_EQ(c->value.load(), -42);
    // The driver takes a value outside the range as its end; the cache says what it holds.
    ASSERT_EQ(c->write(250), UsbError::Ok);
    EXPECT_EQ(driver->controls[kPrivate].value, 100);
    EXPECT_EQ(c->value.load(), 100);
}

TEST_F(V4l2DriverControlTest, BitmasksKeepTheirTopBit)
{
    driver->add(kPrivate, control(V4L2_CTRL_TYPE_BITMASK, "Bits", 0, 0x8000000f)).value = int32_t(0x80000001);
    const auto c = only();
    ASSERT_EQ(c->read(), UsbError::Ok);
    EXPECT_EQ(c->value.load(), 0x80000001) << "within the mask of bits, not a negative number";
    ASSERT_EQ(c->write(0x8000000e), UsbError::Ok);
    EXPECT_EQ(uint32_t(driver->controls[kPrivate].value), 0x8000000eu);
    EXPECT_EQ(c->value.load(), 0x8000000e);
}

TEST_F(V4l2DriverControlTest, StringsRoundTripWithinTheDriversLength)
{
    auto& s = driver->add(kPrivate, control(V4L2_CTRL_TYPE_STRING, "Label", 2, 6));
    s.text = "abc";
    const auto c = only();
    ASSERT_TRUE(c);
    ASSERT_EQ(c->read(), UsbError::Ok) << "read with room for the driver's longest text";
    EXPECT_EQ(c->text(), QStringLiteral("abc"));
    EXPECT_TRUE(c->hasKnownValue);

    ASSERT_EQ(c->writeText(QStringLiteral("zwölf")), UsbError::Ok) << "six bytes";
    EXPECT_EQ(driver->controls[kPrivate].text, "zw\xc3\xb6lf");
    EXPECT_EQ(c->text(), QStringLiteral("zwölf"));
    ASSERT_EQ(c->readText(), UsbError::Ok);
    EXPECT_EQ(c->text(), QStringLiteral("zwölf"));

    const int calls = driver->calls;
    EXPECT_EQ(c->writeText(QStringLiteral("seven!!")), UsbError::InvalidParam);
    EXPECT_EQ(c->writeText(QStringLiteral("x")), UsbError::InvalidParam);
    EXPECT_EQ(driver->calls, calls) << "a length the driver refuses is not sent";
    EXPECT_EQ(c->write(1), UsbError::NotSupported) << "a string has no number";
    EXPECT_EQ(c->text(), QStringLiteral("zwölf"));
}

TEST_F(V4l2DriverControlTest, ReadOnlyAndGrabbedControlsAreNotWritten)
{
    auto& privacy = driver->add(V4L2_CID_PRIVACY, control(V4L2_CTRL_TYPE_BOOLEAN, "Privacy", 0, 1));
    privacy.flags = V4L2_CTRL_FLAG_READ_ONLY;
    auto& label = driver->add(kPrivate, control(V4L2_CTRL_TYPE_STRING, "Label", 0, 8));
    label.flags = V4L2_CTRL_FLAG_READ_ONLY;
    driver->add(kPrivate + 1, control(V4L2_CTRL_TYPE_INTEGER, "Held"));
    const auto controls = enumerate();
    ASSERT_EQ(controls.size(), 3u);
    const auto readOnlyValue = find(controls, V4L2_CID_PRIVACY);
    const auto readOnlyText = find(controls, kPrivate);
    const auto held = find(controls, kPrivate + 1);

    // Another program's stream takes the control while it runs.
    driver->controls[kPrivate + 1].flags = V4L2_CTRL_FLAG_GRABBED;
    ASSERT_EQ(held->refreshFlags(), UsbError::Ok);
    EXPECT_EQ(held->currentFlags.load(), uint32_t(grabbed));

    const int calls = driver->calls;
    EXPECT_EQ(readOnlyValue->write(1), UsbError::NotSupported);
    EXPECT_EQ(readOnlyText->writeText(QStringLiteral("x")), UsbError::NotSupported);
    EXPECT_EQ(held->write(5), UsbError::Busy);
    EXPECT_EQ(driver->calls, calls) << "refused without a request";
    EXPECT_TRUE(driver->setCalls.empty());
    EXPECT_TRUE(driver->stringSetCalls.empty());
    EXPECT_FALSE(held->hasKnownValue);

    // Once the stream ends, the control is the user's again.
    driver->controls[kPrivate + 1].flags = 0;
    ASSERT_EQ(held->refreshFlags(), UsbError::Ok);
    EXPECT_EQ(held->currentFlags.load(), 0u);
    EXPECT_EQ(held->write(5), UsbError::Ok);
    EXPECT_EQ(driver->controls[kPrivate + 1].value, 5);

    // A control gone from the driver says so, and its flags stay as they were.
    driver->controls.erase(kPrivate + 1);
    EXPECT_EQ(held->refreshFlags(), UsbError::Stall);
    EXPECT_EQ(held->currentFlags.load(), 0u);
}

// The transport hands out the driver's list with each value read where the driver gives one.
TEST_F(V4l2DriverControlTest, TheInterfaceListsTheDriversControlsWithTheirValues)
{
    driver->add(V4L2_CID_BRIGHTNESS, control(V4L2_CTRL_TYPE_INTEGER, "Brightness")).value = 9;
    driver->add(V4L2_CID_GAMMA, control(V4L2_CTRL_TYPE_INTEGER, "Gamma", 1, 500)).value = 220;
    driver->add(kPrivate, control(V4L2_CTRL_TYPE_BUTTON, "Reset", 0, 0)).flags = V4L2_CTRL_FLAG_WRITE_ONLY;
    driver->add(kPrivate + 1, control(V4L2_CTRL_TYPE_STRING, "Label", 0, 8)).text = "cam";
    driver->add(kPrivate + 2, control(V4L2_CTRL_TYPE_INTEGER, "Secret")).flags = V4L2_CTRL_FLAG_WRITE_ONLY;

    VideoControlEntities entities;
    V4l2Interface transport(ioctl, entities, 0);
    const auto controls = transport.driverControls();
    ASSERT_EQ(controls.size(), 4u) << "brightness is shown by the Basic tab";
    EXPECT_EQ(controls[0]->name(), QStringLiteral("gamma"));
    EXPECT_TRUE(controls[0]->hasKnownValue);
    EXPECT_EQ(controls[0]->value.load(), 220);
    EXPECT_FALSE(controls[1]->hasKnownValue) << "a button has no value";
    EXPECT_EQ(controls[2]->text(), QStringLiteral("cam"));
    EXPECT_FALSE(controls[3]->hasKnownValue) << "a write-only control is not read";
    EXPECT_TRUE(driver->setCalls.empty()) << "listing writes nothing";
    EXPECT_TRUE(driver->stringSetCalls.empty());

    // The button's write reaches the driver.
    EXPECT_EQ(controls[1]->write(1), UsbError::Ok);
    ASSERT_EQ(driver->setCalls.size(), 1u);
    EXPECT_EQ(driver->setCalls[0][0].id, kPrivate);
}

} // namespace
