#include "settings/Profile.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <cmath>
#include <limits>
#include <unordered_set>

namespace {

DeviceSettings sampleSettings()
{
    return DeviceSettings{8, 156.0f, 32.0f, -64.0f, 48.0f, 64.0f, 3.0f, false, 4600.0f,
                          1.0f, 2.0f, 100.0f, -36000.0f, 7200.0f, true, 25.0f};
}

void expectSameSettings(const DeviceSettings& a, const DeviceSettings& b)
{
    EXPECT_EQ(a.exposureMode, b.exposureMode);
    EXPECT_EQ(a.exposureTime, b.exposureTime);
    EXPECT_EQ(a.gain, b.gain);
    EXPECT_EQ(a.brightness, b.brightness);
    EXPECT_EQ(a.contrast, b.contrast);
    EXPECT_EQ(a.saturation, b.saturation);
    EXPECT_EQ(a.sharpness, b.sharpness);
    EXPECT_EQ(a.whiteBalanceAuto, b.whiteBalanceAuto);
    EXPECT_EQ(a.whiteBalance, b.whiteBalance);
    EXPECT_EQ(a.powerline, b.powerline);
    EXPECT_EQ(a.backlightCompensation, b.backlightCompensation);
    EXPECT_EQ(a.zoom, b.zoom);
    EXPECT_EQ(a.pan, b.pan);
    EXPECT_EQ(a.tilt, b.tilt);
    EXPECT_EQ(a.focusAuto, b.focusAuto);
    EXPECT_EQ(a.focus, b.focus);
    EXPECT_EQ(a.controls, b.controls);
}

// The stored text of a settings object with every member, each with a value distinct from the
// others, so a member read into the wrong field shows.
const char* const kSettingsText = R"({"exposureMode":8,"exposureTime":156,"gain":32.0,
    "brightness":-64,"contrast":48,"saturation":64,"sharpness":3,"whiteBalanceAuto":false,
    "whiteBalance":4600,"powerline":1,"backlightCompensation":2,"zoom":100,"pan":-36000,
    "tilt":7200,"focusAuto":true,"focus":25})";

QJsonObject settingsObject()
{
    return QJsonDocument::fromJson(kSettingsText).object();
}

TEST(DeviceSettingsJson, ReadsEveryMemberIntoItsField)
{
    const auto settings = DeviceSettings::fromJson(settingsObject());
    ASSERT_TRUE(settings);
    expectSameSettings(*settings, sampleSettings());
}

TEST(DeviceSettingsJson, WritesAllSixteenMembersAndReadsThemBack)
{
    DeviceSettings original = sampleSettings();
    original.brightness = 0.1f; // not a whole number, and not exact as a double either
    original.exposureMode = std::numeric_limits<int64_t>::min();
    const QJsonObject object = original.toJson();
    EXPECT_EQ(object.size(), 16);
    EXPECT_EQ(object.keys(), settingsObject().keys());
    EXPECT_TRUE(object.value(QLatin1String("whiteBalanceAuto")).isBool());

    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
    EXPECT_TRUE(text.contains("\"exposureMode\":-9223372036854775808")) << text.constData();
    const auto back = DeviceSettings::fromJson(QJsonDocument::fromJson(text).object());
    ASSERT_TRUE(back);
    expectSameSettings(*back, original);
}

// Values the camera never gave are named in "unknown". The sixteen members stay, so a reader
// that knows nothing of the list still reads the record; this one keeps the list in member order,
// once each, and ignores what is not a member name.
struct UnknownCase {
    const char* name;
    const char* listJson; // nullptr: no "unknown" member
    QStringList expected;
};

void PrintTo(const UnknownCase& c, std::ostream* os)
{
    *os << c.name;
}

class DeviceSettingsUnknown : public ::testing::TestWithParam<UnknownCase> {};

TEST_P(DeviceSettingsUnknown, ListIsReadAndWrittenBack)
{
    const auto& c = GetParam();
    QJsonObject object = settingsObject();
    if (c.listJson)
        object.insert(QStringLiteral("unknown"),
                      QJsonDocument::fromJson(QByteArray("{\"v\":") + c.listJson + "}").object().value(QStringLiteral("v")));
    const auto settings = DeviceSettings::fromJson(object);
    ASSERT_TRUE(settings) << "the record was refused";
    EXPECT_EQ(settings->unknown, c.expected);
    for (const QString& member : DeviceSettings::memberNames())
        EXPECT_EQ(settings->isKnown(member), !c.expected.contains(member)) << member.toStdString();

    const QJsonObject written = settings->toJson();
    EXPECT_EQ(written.size(), c.expected.isEmpty() ? 16 : 17);
    EXPECT_EQ(written.value(QStringLiteral("unknown")).toVariant().toStringList(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceSettingsUnknown,
    ::testing::Values(UnknownCase{"absent", nullptr, {}},
                      UnknownCase{"empty", "[]", {}},
                      UnknownCase{"twoMembers", R"(["sharpness","whiteBalanceAuto"])", {"sharpness", "whiteBalanceAuto"}},
                      UnknownCase{"memberOrderOnceEach", R"(["focus","sharpness","focus"])", {"sharpness", "focus"}},
                      UnknownCase{"notMemberNamesIgnored", R"(["nonsense",3,null,"pan"])", {"pan"}},
                      UnknownCase{"notAListIgnored", R"("sharpness")", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// One member replaced (or removed when the replacement is undefined) in an otherwise valid
// object.
struct MemberCase {
    const char* member;
    const char* jsonValue; // nullptr: member missing
    bool accepted;
};

class DeviceSettingsMember : public ::testing::TestWithParam<MemberCase> {};

TEST_P(DeviceSettingsMember, AcceptanceRule)
{
    const MemberCase& c = GetParam();
    QJsonObject object = settingsObject();
    const QString member = QString::fromLatin1(c.member);
    if (c.jsonValue) {
        const QByteArray wrapped = QByteArray("[") + c.jsonValue + "]";
        const QJsonDocument doc = QJsonDocument::fromJson(wrapped);
        ASSERT_TRUE(doc.isArray()) << wrapped.constData();
        object.insert(member, doc.array().at(0));
    } else {
        object.remove(member);
    }
    // Through text, as it comes from the store.
    const QByteArray text = QJsonDocument(object).toJson();
    const auto settings = DeviceSettings::fromJson(QJsonDocument::fromJson(text).object());
    EXPECT_EQ(settings.has_value(), c.accepted) << text.constData();
}

INSTANTIATE_TEST_SUITE_P(
    Rules, DeviceSettingsMember,
    ::testing::Values(
        // Every member is required.
        MemberCase{"exposureMode", nullptr, false}, MemberCase{"exposureTime", nullptr, false},
        MemberCase{"gain", nullptr, false}, MemberCase{"brightness", nullptr, false},
        MemberCase{"contrast", nullptr, false}, MemberCase{"saturation", nullptr, false},
        MemberCase{"sharpness", nullptr, false}, MemberCase{"whiteBalanceAuto", nullptr, false},
        MemberCase{"whiteBalance", nullptr, false}, MemberCase{"powerline", nullptr, false},
        MemberCase{"backlightCompensation", nullptr, false}, MemberCase{"zoom", nullptr, false},
        MemberCase{"pan", nullptr, false}, MemberCase{"tilt", nullptr, false},
        MemberCase{"focusAuto", nullptr, false}, MemberCase{"focus", nullptr, false},
        // A member of another name is ignored.
        MemberCase{"Brightness", "1", true}, MemberCase{"extra", "{\"a\":[1]}", true},
        // exposureMode: an exact 64-bit integer value, nothing else.
        MemberCase{"exposureMode", "3", true}, MemberCase{"exposureMode", "3.0", true},
        MemberCase{"exposureMode", "1e1", true}, MemberCase{"exposureMode", "-1", true},
        MemberCase{"exposureMode", "2.5", false}, MemberCase{"exposureMode", "0.0001", false},
        MemberCase{"exposureMode", "9223372036854775807", true},
        MemberCase{"exposureMode", "-9223372036854775808", true},
        MemberCase{"exposureMode", "9223372036854775808", false},
        MemberCase{"exposureMode", "1e19", false}, MemberCase{"exposureMode", "-1e300", false},
        MemberCase{"exposureMode", "\"8\"", false}, MemberCase{"exposureMode", "true", false},
        MemberCase{"exposureMode", "null", false}, MemberCase{"exposureMode", "[8]", false},
        // Float members: any number within single precision.
        MemberCase{"gain", "128", true}, MemberCase{"gain", "128.0", true},
        MemberCase{"gain", "-0.5", true}, MemberCase{"gain", "1e38", true},
        MemberCase{"gain", "1e39", false}, MemberCase{"gain", "\"128\"", false},
        MemberCase{"focus", "false", false}, MemberCase{"focus", "null", false},
        MemberCase{"tilt", "{}", false},
        // Booleans: true or false only.
        MemberCase{"focusAuto", "false", true}, MemberCase{"focusAuto", "1", false},
        MemberCase{"whiteBalanceAuto", "0", false}, MemberCase{"whiteBalanceAuto", "\"true\"", false},
        MemberCase{"whiteBalanceAuto", "null", false}),
    [](const ::testing::TestParamInfo<MemberCase>& info) { return std::to_string(info.index); });

TEST(DeviceSettingsJson, ExactValuesOfExposureMode)
{
    const struct {
        const char* text;
        int64_t value;
    } cases[] = {
        {"3", 3},
        {"1e1", 10},
        {"9007199254740993", 9007199254740993LL}, // beyond 2^53: must not go through a double
        {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
    };
    for (const auto& c : cases) {
        QJsonObject object = settingsObject();
        object.insert(QLatin1String("exposureMode"),
                      QJsonDocument::fromJson(QByteArray("[") + c.text + "]").array().at(0));
        const auto settings =
            DeviceSettings::fromJson(QJsonDocument::fromJson(QJsonDocument(object).toJson()).object());
        ASSERT_TRUE(settings) << c.text;
        EXPECT_EQ(settings->exposureMode, c.value) << c.text;
    }
}

TEST(DeviceSettingsJson, ReadsFloatsToSinglePrecision)
{
    QJsonObject object = settingsObject();
    object.insert(QLatin1String("zoom"), 0.1);
    const auto settings = DeviceSettings::fromJson(object);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->zoom, 0.1f);
}

TEST(ProfileRecord, ConstructorsAndIdentityByName)
{
    const Profile user(QStringLiteral("Desk"), sampleSettings());
    EXPECT_EQ(user.name, QStringLiteral("Desk"));
    EXPECT_FALSE(user.isDefault);
    ASSERT_TRUE(user.settings);

    const Profile cameraDefault = Profile::cameraDefault();
    EXPECT_EQ(cameraDefault.name, QStringLiteral("Camera Default"));
    EXPECT_TRUE(cameraDefault.isDefault);
    EXPECT_FALSE(cameraDefault.settings);

    DeviceSettings other = sampleSettings();
    other.gain = 1.0f;
    const struct {
        QString a;
        QString b;
        bool equal;
    } cases[] = {
        {QStringLiteral("Desk"), QStringLiteral("Desk"), true},
        {QStringLiteral("Desk"), QStringLiteral("desk"), false},
        {QStringLiteral("Desk"), QStringLiteral("Desk "), false},
        {QString(), QString(), true},
        // Precomposed é against e + combining acute accent.
        {QString::fromUtf8("Caf\u00e9"), QString::fromUtf8("Cafe\u0301"), true},
        // Å as the letter and as the Angstrom sign.
        {QString::fromUtf8("\u00c5"), QString::fromUtf8("\u212b"), true},
        // Compatibility equivalents are different names: the ligature "ﬁ" is not "fi".
        {QString::fromUtf8("\ufb01"), QStringLiteral("fi"), false},
    };
    for (const auto& c : cases) {
        const Profile a(c.a, sampleSettings());
        const Profile b(c.b, other);
        EXPECT_EQ(a == b, c.equal) << c.a.toStdString() << " / " << c.b.toStdString();
        if (c.equal) {
            EXPECT_EQ(qHash(a), qHash(b));
            EXPECT_EQ(qHash(a, 7), qHash(b, 7));
            EXPECT_EQ(std::hash<Profile>{}(a), std::hash<Profile>{}(b));
        }
    }
    // Flag and settings play no part.
    EXPECT_EQ(Profile::cameraDefault(), Profile(QStringLiteral("Camera Default"), sampleSettings()));

    QSet<Profile> set{Profile(QString::fromUtf8("Caf\u00e9"), sampleSettings())};
    EXPECT_TRUE(set.contains(Profile(QString::fromUtf8("Cafe\u0301"), other)));
    std::unordered_set<Profile> stdSet{Profile(QString::fromUtf8("\u00c5"), sampleSettings())};
    EXPECT_EQ(stdSet.count(Profile(QString::fromUtf8("\u212b"), other)), 1u);
}

TEST(ProfileJson, WritesSettingsOnlyWhenPresent)
{
    const QJsonObject withSettings = Profile(QStringLiteral("A \"quoted\" name"), sampleSettings()).toJson();
    EXPECT_EQ(withSettings.keys(), (QStringList{"isDefault", "name", "settings"}));
    EXPECT_EQ(withSettings.value(QLatin1String("isDefault")), QJsonValue(false));

    const QJsonObject without = Profile::cameraDefault().toJson();
    EXPECT_EQ(without.keys(), (QStringList{"isDefault", "name"}));
    EXPECT_EQ(without.value(QLatin1String("isDefault")), QJsonValue(true));

    const QByteArray text = *Profile::encodeList({Profile::cameraDefault()});
    EXPECT_FALSE(text.contains("null")) << text.constData();
    const auto back = Profile::decodeList(text);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 1);
    EXPECT_TRUE(back->at(0).isDefault);
    EXPECT_FALSE(back->at(0).settings);
}

struct ProfileCase {
    const char* text;
    bool accepted;
};

class ProfileObject : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(ProfileObject, AcceptanceRule)
{
    const QByteArray text = QByteArray(GetParam().text).replace("SETTINGS", kSettingsText);
    const auto profile = Profile::fromJson(QJsonDocument::fromJson("[" + text + "]").array().at(0));
    EXPECT_EQ(profile.has_value(), GetParam().accepted) << text.constData();
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ProfileObject,
    ::testing::Values(
        ProfileCase{R"({"name":"A","isDefault":false,"settings":SETTINGS})", true},
        ProfileCase{R"({"settings":SETTINGS,"isDefault":false,"name":"A"})", true},
        ProfileCase{R"({"name":"A","isDefault":true})", true},
        ProfileCase{R"({"name":"A","isDefault":false,"settings":null})", true},
        ProfileCase{R"({"name":"","isDefault":false,"comment":"x"})", true},
        ProfileCase{R"({"name":"A","settings":SETTINGS})", false},
        ProfileCase{R"({"isDefault":false,"settings":SETTINGS})", false},
        ProfileCase{R"({"name":null,"isDefault":false})", false},
        ProfileCase{R"({"name":7,"isDefault":false})", false},
        ProfileCase{R"({"name":"A","isDefault":0})", false},
        ProfileCase{R"({"name":"A","isDefault":"false"})", false},
        ProfileCase{R"({"name":"A","isDefault":false,"settings":{}})", false},
        ProfileCase{R"({"name":"A","isDefault":false,"settings":[]})", false},
        ProfileCase{R"({"name":"A","isDefault":false,"settings":false})", false},
        ProfileCase{R"(["A",false])", false}, ProfileCase{R"("A")", false}),
    [](const ::testing::TestParamInfo<ProfileCase>& info) { return std::to_string(info.index); });

TEST(ProfileJson, SettingsNullOrMissingGiveNone)
{
    for (const char* text : {R"([{"name":"A","isDefault":false,"settings":null}])",
                             R"([{"name":"A","isDefault":false}])"}) {
        const auto list = Profile::decodeList(text);
        ASSERT_TRUE(list) << text;
        EXPECT_FALSE(list->at(0).settings) << text;
    }
}

TEST(ProfileJson, ListIsAllOrNothing)
{
    const QByteArray good = QByteArray(R"({"name":"A","isDefault":false,"settings":SETTINGS})").replace("SETTINGS", kSettingsText);
    const struct {
        QByteArray text;
        std::optional<qsizetype> size; // nothing: must fail
    } cases[] = {
        {"[]", 0},
        {"[" + good + "," + good + "]", 2},
        {" \n[ " + good + " ]\n ", 1},
        {"[" + good + R"(,{"name":"B","settings":null}])", std::nullopt},
        {"[" + good + ",null]", std::nullopt},
        {"[" + good + ",", std::nullopt},
        {good, std::nullopt}, // an object, not a list
        {"", std::nullopt},
        {"\xff\xfe[]", std::nullopt},
        {"[] []", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto list = Profile::decodeList(c.text);
        EXPECT_EQ(list.has_value(), c.size.has_value()) << c.text.constData();
        if (list && c.size) {
            EXPECT_EQ(list->size(), *c.size);
        }
    }
}

TEST(ProfileJson, ListRoundTripKeepsOrderNamesAndFlags)
{
    DeviceSettings second = sampleSettings();
    second.exposureMode = 1;
    second.focusAuto = false;
    const QList<Profile> profiles{Profile(QString::fromUtf8("Zoom \u00e9 \"q\" \\ \n"), sampleSettings()),
                                  Profile::cameraDefault(), Profile(QString(), second)};
    const auto text = Profile::encodeList(profiles);
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->contains('\n')) << "compact text";
    const auto back = Profile::decodeList(*text);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 3);
    for (qsizetype i = 0; i < 3; ++i) {
        EXPECT_EQ(back->at(i).name, profiles.at(i).name);
        EXPECT_EQ(back->at(i).isDefault, profiles.at(i).isDefault);
        ASSERT_EQ(back->at(i).settings.has_value(), profiles.at(i).settings.has_value());
        if (profiles.at(i).settings)
            expectSameSettings(*back->at(i).settings, *profiles.at(i).settings);
    }
}

// JSON has no form for these; writing them would store a list that can never be read back.
TEST(ProfileJson, EncodingFailsForNonFiniteSettings)
{
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()}) {
        DeviceSettings settings = sampleSettings();
        settings.focus = bad;
        EXPECT_FALSE(Profile::encodeList({Profile::cameraDefault(), Profile(QStringLiteral("x"), settings)}));
    }
}

} // namespace
