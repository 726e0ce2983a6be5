#include "settings/Profile.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <limits>
#include <ostream>

// The further controls a profile keeps ("controls": stable name → integer) beside the sixteen
// settings: written only when there are any, so a record without them is stored byte for byte as
// before; read leniently, so one odd entry costs that entry and never the profile.

namespace {

DeviceSettings settingsWith(QMap<QString, int64_t> controls)
{
    DeviceSettings settings{2, 100.0f, 0.0f, 0.0f, 32.0f, 64.0f, 3.0f, true, 4600.0f,
                            1.0f, 0.0f, 100.0f, 0.0f, 0.0f, false, 0.0f};
    settings.controls = std::move(controls);
    return settings;
}

// The stored form of a record from a writer that predates further controls.
const char* const olderRecord = R"({"exposureMode":2,"exposureTime":100,"gain":0,"brightness":0,"contrast":32,
"saturation":64,"sharpness":3,"whiteBalanceAuto":true,"whiteBalance":4600,"powerline":1,
"backlightCompensation":0,"zoom":100,"pan":0,"tilt":0,"focusAuto":false,"focus":0})";

struct ControlsCase {
    const char* name;
    const char* controlsJson; // the "controls" member as stored; null: absent
    QMap<QString, int64_t> expected;
};

void PrintTo(const ControlsCase& c, std::ostream* os)
{
    *os << c.name;
}

class StoredControls : public ::testing::TestWithParam<ControlsCase> {};

TEST_P(StoredControls, ReadAsExpected)
{
    const ControlsCase& c = GetParam();
    QJsonObject object = QJsonDocument::fromJson(olderRecord).object();
    ASSERT_FALSE(object.isEmpty());
    if (c.controlsJson) {
        const QJsonDocument member = QJsonDocument::fromJson(QByteArray("{\"controls\":") + c.controlsJson + "}");
        ASSERT_TRUE(member.isObject()) << c.controlsJson;
        object.insert(QStringLiteral("controls"), member.object().value(QStringLiteral("controls")));
    }
    const auto read = DeviceSettings::fromJson(object);
    ASSERT_TRUE(read) << "the sixteen settings are whole: the record must read";
    EXPECT_EQ(read->controls, c.expected);
    EXPECT_EQ(read->gain, 0.0f);
    EXPECT_EQ(read->contrast, 32.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StoredControls,
    ::testing::Values(
        ControlsCase{"olderRecordWithout", nullptr, {}},
        ControlsCase{"empty", "{}", {}},
        ControlsCase{"standardAndExtension",
                     R"({"hue":-12,"privacy":1,"logitech/led-mode":3,"v4l2/white-balance-preset":0})",
                     {{QStringLiteral("hue"), -12},
                      {QStringLiteral("privacy"), 1},
                      {QStringLiteral("logitech/led-mode"), 3},
                      {QStringLiteral("v4l2/white-balance-preset"), 0}}},
        ControlsCase{"beyond2to53", R"({"v4l2/big":9007199254740993})",
                     {{QStringLiteral("v4l2/big"), int64_t{9007199254740993}}}},
        ControlsCase{"oddEntriesDropped", R"({"hue":"x","gamma":1.5,"roll":true,"iris":null,"zoomRelative":4,"":7})",
                     {{QStringLiteral("zoomRelative"), 4}}},
        ControlsCase{"notAnObject", R"([1,2])", {}},
        ControlsCase{"aNumber", "5", {}}),
    [](const ::testing::TestParamInfo<ControlsCase>& info) { return std::string(info.param.name); });

TEST(ProfileControls, RoundTripThroughTheStoredList)
{
    const QMap<QString, int64_t> controls{{QStringLiteral("hue"), -12},
                                          {QStringLiteral("logitech/led-mode"), 3},
                                          {QStringLiteral("v4l2/wide"), std::numeric_limits<int64_t>::min()},
                                          {QStringLiteral("v4l2/widest"), std::numeric_limits<int64_t>::max()}};
    const QList<Profile> profiles{Profile(QStringLiteral("Streaming"), settingsWith(controls)),
                                  Profile(QStringLiteral("Plain"), settingsWith({})), Profile::cameraDefault()};
    const auto encoded = Profile::encodeList(profiles);
    ASSERT_TRUE(encoded);
    const auto decoded = Profile::decodeList(*encoded);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->size(), 3);
    ASSERT_TRUE((*decoded)[0].settings);
    EXPECT_EQ((*decoded)[0].settings->controls, controls);
    ASSERT_TRUE((*decoded)[1].settings);
    EXPECT_TRUE((*decoded)[1].settings->controls.isEmpty());
}

TEST(ProfileControls, ARecordWithoutFurtherControlsKeepsItsStoredForm)
{
    // The same members, and only those, as a writer before further controls stored them.
    const QJsonObject written = settingsWith({}).toJson();
    const QJsonObject older = QJsonDocument::fromJson(olderRecord).object();
    EXPECT_EQ(written.keys(), older.keys());
    EXPECT_EQ(written, older);

    const QJsonObject withControls = settingsWith({{QStringLiteral("hue"), 4}}).toJson();
    EXPECT_EQ(withControls.value(QStringLiteral("controls")).toObject(),
              QJsonObject({{QStringLiteral("hue"), 4}}));
    // Every member an older reader needs is there in its own form.
    for (const QString& member : DeviceSettings::memberNames())
        EXPECT_EQ(withControls.value(member), older.value(member)) << member.toStdString();
}

} // namespace
