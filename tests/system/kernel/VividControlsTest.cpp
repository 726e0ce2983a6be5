// Runs inside the test guest against the kernel's virtual video driver, vivid, which offers a
// control of every V4L2 type. The command line (CORVANE_CTL: corvanectl, given vivid's driver
// controls, see CorvanectlOnAnyV4l2Camera.cpp) must list with `controls --json` what
// `v4l2-ctl --list-ctrls-menus` lists on the same node, with the same types, ranges, menus and
// flags, leaving out only the fifteen settings the Basic and Advanced tabs show and the compound
// controls no widget holds; and a value of each type it sets, given to `corvanectl set`, must
// reach the driver, as `v4l2-ctl --get-ctrl` reads it back.

#include "platform/v4l2/V4l2ControlEnumerator.h"

#include "CorvanectlRun.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <linux/videodev2.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

namespace {

// vivid's own test controls, one of each type, sit from here up (VIVID_CID_CUSTOM_BASE); the
// first of them is its plain button. Its other buttons (disconnect, ...) act on the device.
constexpr uint32_t kVividTestControls = V4L2_CID_USER_BASE | 0xf000;

QString vividNode()
{
    const QDir classDir(QStringLiteral("/sys/class/video4linux"));
    for (const QString& entry : classDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        QFile name(classDir.filePath(entry + QStringLiteral("/name")));
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "vivid-000-vid-cap")
            return QStringLiteral("/dev/") + entry;
    }
    return {};
}

QString runV4l2Ctl(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("v4l2-ctl"), arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// One control as `v4l2-ctl --list-ctrls-menus` prints it.
struct Listed {
    uint32_t id = 0;
    QString name;  // v4l2-ctl's: the driver's name in lowercase, words joined by '_'
    QString type;  // int, bool, menu, intmenu, button, bitmask, int64, str, u8, ...
    QString group; // the class heading it is listed under
    std::map<QString, QString> fields; // min, max, step, default, value
    QStringList flags;
    std::vector<std::pair<int64_t, QString>> menu; // index and text as listed
    bool isArray = false;
};

std::vector<Listed> parseListing(const QString& text)
{
    std::vector<Listed> listed;
    static const QRegularExpression controlLine(QStringLiteral("^\\s*(\\S+) (0x[0-9a-f]{8}) \\(([a-z0-9]+)\\)\\s*:(.*)$"));
    static const QRegularExpression menuLine(QStringLiteral("^\\t+(-?\\d+): (.*)$"));
    static const QRegularExpression field(QStringLiteral("(?:^|\\s)(min|max|step|default)=(\\S+)"));
    static const QRegularExpression stringValue(QStringLiteral("(?:^|\\s)value='(.*)'(?: flags=|$)"));
    static const QRegularExpression numberValue(QStringLiteral("(?:^|\\s)value=(-?\\d+|0x[0-9a-f]+)"));
    static const QRegularExpression flagsField(QStringLiteral("(?:^|\\s)flags=(.*)$"));
    QString group;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty())
            continue;
        if (const auto m = menuLine.match(line); m.hasMatch() && !listed.empty()) {
            listed.back().menu.emplace_back(m.captured(1).toLongLong(), m.captured(2));
            continue;
        }
        const auto m = controlLine.match(line);
        if (!m.hasMatch()) {
            if (!line.front().isSpace())
                group = line.trimmed();
            continue;
        }
        Listed c;
        c.name = m.captured(1);
        c.id = m.captured(2).toUInt(nullptr, 16);
        c.type = m.captured(3);
        c.group = group;
        QString rest = m.captured(4);
        if (const auto f = flagsField.match(rest); f.hasMatch()) {
            c.flags = f.captured(1).split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
            rest.truncate(f.capturedStart(0));
        }
        for (auto it = field.globalMatch(rest); it.hasNext();) {
            const auto f = it.next();
            c.fields[f.captured(1)] = f.captured(2);
        }
        if (const auto v = stringValue.match(rest + QStringLiteral(" flags=")); c.type == QLatin1String("str") && v.hasMatch())
            c.fields[QStringLiteral("value")] = v.captured(1);
        else if (const auto n = numberValue.match(rest); n.hasMatch())
            c.fields[QStringLiteral("value")] = n.captured(1);
        c.isArray = rest.contains(QLatin1String("elems=")) || rest.contains(QLatin1String("dims="));
        listed.push_back(std::move(c));
    }
    return listed;
}

int64_t number(const QString& text)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 0);
    if (!ok)
        ADD_FAILURE() << "not a number: " << qPrintable(text);
    return value;
}

// How v4l2-ctl names a control: its driver name, lowercase, each run of other characters '_'.
QString v4l2CtlName(const QString& driverName)
{
    QString words;
    bool gap = false;
    for (const QChar c : driverName) {
        if (c.unicode() < 0x80 && c.isLetterOrNumber()) {
            if (gap && !words.isEmpty())
                words += QLatin1Char('_');
            words += c.toLower();
            gap = false;
        } else {
            gap = true;
        }
    }
    return words;
}

// What the first check found, for the second.
struct Vivid {
    QString node;
    QString camera; // corvanectl's unique id of the node's camera, for -c
    std::vector<Listed> listed;
    QJsonArray controls; // corvanectl controls --json
};
Vivid& vivid()
{
    static Vivid v;
    return v;
}

TEST(VividControls, TheListIsTheDriversAsV4l2CtlShowsIt)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("CORVANE_CTL"));
    auto& v = vivid();
    v.node = vividNode();
    ASSERT_FALSE(v.node.isEmpty()) << "no vivid capture node";

    // The camera behind the node, by the unique id corvanectl lists it under (vivid's two devices
    // share one card name).
    const CorvanectlRun list = corvanectl({QStringLiteral("list"), QStringLiteral("--json")});
    ASSERT_EQ(list.exit, 0);
    for (const QJsonValue& camera : QJsonDocument::fromJson(list.out).object()["cameras"].toArray()) {
        if (camera.toObject()[QStringLiteral("node")].toString() == v.node)
            v.camera = camera.toObject()[QStringLiteral("uniqueID")].toString();
    }
    ASSERT_FALSE(v.camera.isEmpty()) << "corvanectl does not list " << qPrintable(v.node);

    const CorvanectlRun controls = corvanectl({QStringLiteral("-c"), v.camera, QStringLiteral("controls"), QStringLiteral("--json")});
    ASSERT_EQ(controls.exit, 0);
    QJsonParseError parsed{};
    v.controls = QJsonDocument::fromJson(controls.out, &parsed).array();
    ASSERT_EQ(parsed.error, QJsonParseError::NoError) << qPrintable(parsed.errorString());

    const QString listing = runV4l2Ctl({QStringLiteral("-d"), v.node, QStringLiteral("--list-ctrls-menus")});
    std::printf("--- v4l2-ctl --list-ctrls-menus\n%s--- end\n", qPrintable(listing));
    v.listed = parseListing(listing);
    const auto& listed = v.listed;
    ASSERT_GE(listed.size(), 10u) << "v4l2-ctl listed too little to compare with";

    std::map<QString, QJsonObject> byName; // v4l2-ctl's name of each of Corvane's controls
    for (const QJsonValue& value : v.controls) {
        const QJsonObject object = value.toObject();
        const QString name = v4l2CtlName(object["label"].toString());
        EXPECT_FALSE(byName.count(name)) << "listed twice: " << qPrintable(name);
        byName[name] = object;
    }

    const std::map<QString, QString> types{{"int", "integer"},     {"bool", "boolean"},       {"menu", "menu"},
                                           {"intmenu", "integer-menu"}, {"button", "button"}, {"bitmask", "bitmask"},
                                           {"int64", "integer64"}, {"str", "string"}};
    const QStringList keptFlags{"read-only", "write-only", "inactive", "grabbed", "volatile"};
    std::set<QString> seenTypes;
    int expected = 0;
    for (const Listed& c : listed) {
        SCOPED_TRACE(qPrintable(c.name));
        const auto type = types.find(c.type);
        const bool shown = type != types.end() && !c.isArray && !V4l2ControlEnumerator::isShownElsewhere(c.id);
        const auto found = byName.find(c.name);
        if (!shown) {
            EXPECT_TRUE(found == byName.end()) << "listed though it is a setting or a compound control";
            continue;
        }
        ++expected;
        if (found == byName.end()) {
            ADD_FAILURE() << "missing";
            continue;
        }
        const QJsonObject o = found->second;
        byName.erase(found);
        seenTypes.insert(type->second);
        EXPECT_EQ(o["type"].toString(), type->second);
        EXPECT_EQ(o["group"].toString(), c.group);
        // The one standard control vivid offers keeps its fixed name; every other its driver's.
        const QString name = c.id == V4L2_CID_HUE ? QStringLiteral("hue") : QStringLiteral("v4l2/") + QString(c.name).replace('_', '-');
        EXPECT_EQ(o["name"].toString(), name);

        for (const char* key : {"min", "max", "step", "default"}) {
            const auto f = c.fields.find(QString::fromLatin1(key));
            if (f == c.fields.end())
                continue;
            const char* member = key == std::string("min") ? "minimum" : key == std::string("max") ? "maximum" : key;
            ASSERT_TRUE(o.contains(member)) << member;
            if (c.type == QLatin1String("bitmask"))
                EXPECT_EQ(uint32_t(o[member].toInteger()), uint32_t(number(f->second))) << member;
            else
                EXPECT_EQ(o[member].toInteger(), number(f->second)) << member;
        }
        QStringList flags;
        for (const QString& flag : c.flags) {
            if (keptFlags.contains(flag))
                flags.append(flag);
        }
        QStringList corvaneFlags;
        for (const QJsonValue& flag : o["flags"].toArray())
            corvaneFlags.append(flag.toString());
        flags.sort();
        corvaneFlags.sort();
        EXPECT_EQ(corvaneFlags.join(','), flags.join(','));

        // The values, read a moment apart: only a control the driver changes by itself may differ.
        // (v4l2-ctl prints a value for a button and a write-only control too, one no driver gave.)
        const bool readable = c.type != QLatin1String("button") && !c.flags.contains("write-only");
        if (const auto value = c.fields.find(QStringLiteral("value"));
            value != c.fields.end() && readable && !c.flags.contains("volatile")) {
            ASSERT_TRUE(o.contains("value"));
            if (c.type == QLatin1String("str"))
                EXPECT_EQ(o["value"].toString(), value->second);
            else if (c.type == QLatin1String("bitmask"))
                EXPECT_EQ(uint32_t(o["value"].toInteger()), uint32_t(number(value->second)));
            else
                EXPECT_EQ(o["value"].toInteger(), number(value->second));
        }

        if (c.type == QLatin1String("menu") || c.type == QLatin1String("intmenu")) {
            const QJsonArray menu = o["menu"].toArray();
            ASSERT_EQ(menu.size(), qsizetype(c.menu.size()));
            for (std::size_t i = 0; i < c.menu.size(); ++i) {
                const QJsonObject entry = menu[qsizetype(i)].toObject();
                EXPECT_EQ(entry["value"].toInteger(), c.menu[i].first);
                // An integer menu's line reads "index: number (0xhex)".
                const QString text = c.type == QLatin1String("intmenu") ? c.menu[i].second.section(QLatin1Char(' '), 0, 0)
                                                                        : c.menu[i].second;
                EXPECT_EQ(entry["name"].toString(), text) << "entry " << c.menu[i].first;
            }
        }
    }
    for (const auto& [name, object] : byName)
        ADD_FAILURE() << "listed by Corvane, not by v4l2-ctl: " << qPrintable(name);
    std::printf("compared %d controls\n", expected);
    for (const char* type : {"integer", "boolean", "menu", "integer-menu", "button", "bitmask", "integer64", "string"})
        EXPECT_TRUE(seenTypes.count(type)) << "vivid offers every type; none of type " << type << " was compared";
}

// The control of a type to set, as corvanectl lists it and v4l2-ctl names it: vivid's own test
// control of that type that can be changed now, so that setting it changes nothing else on the
// device (the first of them is its plain button; its other buttons, disconnect and such, act on
// the device).
std::optional<std::pair<QJsonObject, Listed>> settable(const QString& type)
{
    for (const QJsonValue& value : vivid().controls) {
        const QJsonObject o = value.toObject();
        if (o["type"].toString() != type)
            continue;
        const QString name = v4l2CtlName(o["label"].toString());
        const auto& listed = vivid().listed;
        const auto c = std::find_if(listed.cbegin(), listed.cend(), [&](const Listed& l) { return l.name == name; });
        if (c == listed.cend() || c->id < kVividTestControls || c->id > kVividTestControls + 0xff)
            continue;
        const QJsonArray flags = o["flags"].toArray();
        if (std::any_of(flags.begin(), flags.end(), [](const QJsonValue& f) {
                return QStringList{"read-only", "grabbed", "volatile", "inactive"}.contains(f.toString());
            }))
            continue;
        if (type == QLatin1String("button") && c->id != kVividTestControls)
            continue;
        return std::make_pair(o, *c);
    }
    return std::nullopt;
}

// The values v4l2-ctl reads from the driver, by its names of the controls, in one run: a number
// (a menu's index), or a string's text.
std::map<QString, QString> readBack(const QStringList& names)
{
    std::map<QString, QString> values;
    const QString out = runV4l2Ctl({QStringLiteral("-d"), vivid().node, QStringLiteral("--get-ctrl"), names.join(QLatin1Char(','))});
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(QStringLiteral(": "));
        if (colon < 0)
            continue;
        QString value = line.mid(colon + 2);
        if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))
            value = value.mid(1, value.size() - 2);
        else // a menu's index is followed by its entry: "1 (Menu Item 1)"
            value = value.section(QLatin1Char(' '), 0, 0);
        values[line.left(colon).trimmed()] = value;
    }
    return values;
}

TEST(VividControls, ASetOfEachTypeReachesTheDriver)
{
    auto& v = vivid();
    ASSERT_FALSE(v.controls.isEmpty()) << "the list was not read";
    // One control of each type, all set by one command, in the order given, and a button pressed.
    struct Change {
        QString type, name, v4l2CtlName, text;
        int64_t before = 0, wanted = 0;
    };
    std::vector<Change> changes;
    QStringList assignments;
    for (const QString type : {"integer", "boolean", "menu", "integer-menu", "bitmask", "integer64"}) {
        SCOPED_TRACE(qPrintable(type));
        const auto found = settable(type);
        ASSERT_TRUE(found) << "vivid has no settable test control of this type";
        const QJsonObject& o = found->first;
        Change c{type, o["name"].toString(), found->second.name, QString()};
        c.before = o["value"].toInteger();
        const int64_t minimum = o["minimum"].toInteger();
        const int64_t maximum = o["maximum"].toInteger();
        c.wanted = c.before;
        if (type == QLatin1String("integer")) {
            c.wanted = c.before == maximum ? minimum : maximum;
            c.text = QString::number(c.wanted);
        } else if (type == QLatin1String("integer64")) {
            // Beyond 32 bits, and negative: a value that only the 64-bit member carries whole.
            c.wanted = std::clamp<int64_t>(-(int64_t(1) << 40) - 3, minimum, maximum);
            if (c.wanted == c.before)
                c.wanted = maximum;
            c.text = QString::number(c.wanted);
        } else if (type == QLatin1String("boolean")) {
            c.wanted = c.before ? 0 : 1;
            c.text = c.wanted ? QStringLiteral("on") : QStringLiteral("off");
        } else if (type == QLatin1String("bitmask")) {
            c.wanted = int64_t(uint32_t(c.before) ^ uint32_t(maximum));
            c.text = QStringLiteral("0x") + QString::number(uint32_t(c.wanted), 16);
        } else {
            // The menus: another entry than the current one, by its name (an integer menu's entries
            // are named by their numbers), one no other entry shares.
            const QJsonArray menu = o["menu"].toArray();
            for (const QJsonValue& entry : menu) {
                const QString entryName = entry.toObject()["name"].toString();
                const auto named = std::count_if(menu.begin(), menu.end(), [&](const QJsonValue& e) {
                    return e.toObject()["name"].toString().compare(entryName, Qt::CaseInsensitive) == 0;
                });
                if (entry.toObject()["value"].toInteger() != c.before && named == 1) {
                    c.wanted = entry.toObject()["value"].toInteger();
                    c.text = entryName;
                    break;
                }
            }
        }
        ASSERT_NE(c.wanted, c.before) << "no other value to set";
        assignments << c.name + QLatin1Char('=') + c.text;
        changes.push_back(c);
    }
    // A button has no value to read back: the driver taking the press is what can be seen.
    const auto button = settable(QStringLiteral("button"));
    ASSERT_TRUE(button) << "vivid has no button";
    const QString buttonName = button->first["name"].toString();
    const auto text = settable(QStringLiteral("string"));
    ASSERT_TRUE(text) << "vivid has no settable string control";

    const CorvanectlRun set = corvanectl(QStringList{QStringLiteral("-c"), v.camera, QStringLiteral("set")} + assignments
                                         + QStringList{buttonName, QStringLiteral("--json")});
    ASSERT_EQ(set.exit, 0);
    const QJsonArray accepted = QJsonDocument::fromJson(set.out).object()["accepted"].toArray();
    ASSERT_EQ(accepted.size(), qsizetype(changes.size()) + 1);
    EXPECT_EQ(accepted.last().toObject(), (QJsonObject{{"name", buttonName}})) << "pressed, with no value";
    QStringList names{text->second.name};
    for (const Change& c : changes)
        names << c.v4l2CtlName;
    const auto seenValues = readBack(names);
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const Change& c = changes[i];
        SCOPED_TRACE(qPrintable(c.type));
        const QJsonObject answer = accepted[qsizetype(i)].toObject();
        EXPECT_EQ(answer["name"].toString(), c.name);
        EXPECT_EQ(answer["value"].toInteger(), c.wanted) << "what the driver holds after the set";
        const auto found = seenValues.find(c.v4l2CtlName);
        ASSERT_TRUE(found != seenValues.end()) << "v4l2-ctl did not read " << qPrintable(c.v4l2CtlName);
        const QString seen = found->second;
        if (c.type == QLatin1String("bitmask"))
            EXPECT_EQ(uint32_t(seen.toLongLong(nullptr, 0)), uint32_t(c.wanted)) << qPrintable(seen);
        else
            EXPECT_EQ(seen, QString::number(c.wanted)) << qPrintable(c.name);
        std::printf("%s (%s): %lld -> %s (%lld), v4l2-ctl reads %s\n", qPrintable(c.name), qPrintable(c.type),
                    static_cast<long long>(c.before), qPrintable(c.text), static_cast<long long>(c.wanted), qPrintable(seen));
    }

    // A text: set within the lengths the driver gives, read back by v4l2-ctl; a text longer than
    // the driver takes is refused before anything is sent, and the driver keeps what it had.
    const QString textName = text->first["name"].toString();
    const qsizetype shortest = text->first["minimum"].toInteger();
    const qsizetype longest = text->first["maximum"].toInteger();
    ASSERT_GE(longest, 1);
    const QString before = seenValues.count(text->second.name) ? seenValues.at(text->second.name) : QString();
    QString wantedText = QStringLiteral("cvnx").left(std::max<qsizetype>(shortest, std::min<qsizetype>(longest, 3)));
    if (wantedText == before)
        wantedText = QString(wantedText.size(), QLatin1Char('z'));
    const CorvanectlRun textSet = corvanectl({QStringLiteral("-c"), v.camera, QStringLiteral("set"),
                                              textName + QLatin1Char('=') + wantedText, QStringLiteral("--json")});
    ASSERT_EQ(textSet.exit, 0) << textSet.err.constData();
    const QJsonArray textAccepted = QJsonDocument::fromJson(textSet.out).object()["accepted"].toArray();
    ASSERT_EQ(textAccepted.size(), 1);
    EXPECT_EQ(textAccepted[0].toObject()["value"].toString(), wantedText) << "what the driver holds after the set";
    const auto afterSet = readBack({text->second.name});
    EXPECT_TRUE(afterSet.count(text->second.name) && afterSet.at(text->second.name) == wantedText)
        << "v4l2-ctl does not read the text set";

    const CorvanectlRun tooLong = corvanectl({QStringLiteral("-c"), v.camera, QStringLiteral("set"),
                                              textName + QLatin1Char('=') + QString(longest + 1, QLatin1Char('y'))});
    EXPECT_EQ(tooLong.exit, 2) << "a usage error";
    EXPECT_TRUE(tooLong.err.contains("bytes")) << tooLong.err.constData();
    const auto afterRefusal = readBack({text->second.name});
    EXPECT_TRUE(afterRefusal.count(text->second.name) && afterRefusal.at(text->second.name) == wantedText)
        << "the driver's text changed";
    std::printf("%s (string): '%s' -> '%s', v4l2-ctl reads '%s'; %d bytes refused; %s (button): pressed\n",
                qPrintable(textName), qPrintable(before), qPrintable(wantedText),
                qPrintable(afterSet.count(text->second.name) ? afterSet.at(text->second.name) : QString()),
                int(longest + 1), qPrintable(buttonName));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
