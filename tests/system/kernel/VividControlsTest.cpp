// Runs inside the test guest against the kernel's virtual video driver, vivid, which offers a
// control of every V4L2 type. Corvane's V4L2 path (the transport over the node, its list of the
// driver's controls) must list what `v4l2-ctl --list-ctrls-menus` lists on the same node, with
// the same types, ranges, menus and flags, leaving out only the fifteen settings the Basic and
// Advanced tabs show and the compound controls no widget holds; and a value of each settable
// type set through it must reach the driver, as `v4l2-ctl --get-ctrl` reads it back.
//
// The list is printed in the form of `corvanectl controls --json`; with CORVANE_CONTROLS_JSON
// naming a file of that form (the command line's own output), that file is compared instead.

#include "controls/CameraControl.h"
#include "platform/v4l2/V4l2ControlEnumerator.h"
#include "platform/v4l2/V4l2DriverControl.h"
#include "platform/v4l2/V4l2Interface.h"
#include "platform/v4l2/V4l2NodeIoctl.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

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

const char* typeName(ControlType type)
{
    switch (type) {
    case ControlType::integer: return "integer";
    case ControlType::boolean: return "boolean";
    case ControlType::menu: return "menu";
    case ControlType::integerMenu: return "integer-menu";
    case ControlType::button: return "button";
    case ControlType::bitmask: return "bitmask";
    case ControlType::integer64: return "integer64";
    case ControlType::string: return "string";
    case ControlType::relative: return "relative";
    }
    return "";
}

// One control in the form `corvanectl controls --json` prints.
QJsonObject toJson(const CameraControl& control)
{
    const ControlInfo& info = control.info();
    QJsonObject object{{"name", info.name},
                       {"label", info.label},
                       {"group", info.group},
                       {"type", typeName(info.type)},
                       {"minimum", qint64(info.minimum)},
                       {"maximum", qint64(info.maximum)},
                       {"step", qint64(info.step)}};
    if (info.hasDefault)
        object.insert("default", qint64(info.defaultValue));
    if (control.hasKnownValue) {
        if (info.type == ControlType::string)
            object.insert("value", control.text());
        else
            object.insert("value", qint64(control.value.load()));
    }
    QJsonArray flags;
    const uint32_t current = control.currentFlags;
    const std::pair<ControlFlag, const char*> flagNames[] = {
        {readOnly, "read-only"}, {writeOnly, "write-only"}, {inactive, "inactive"}, {grabbed, "grabbed"}, {volatileValue, "volatile"}};
    for (const auto& [flag, name] : flagNames) {
        if (current & flag)
            flags.append(name);
    }
    object.insert("flags", flags);
    if (info.type == ControlType::menu || info.type == ControlType::integerMenu) {
        QJsonArray menu;
        for (const auto& entry : info.menu)
            menu.append(QJsonObject{{"value", qint64(entry.value)}, {"name", entry.name}});
        object.insert("menu", menu);
    }
    if (!info.lockedBy.isEmpty())
        object.insert("lockedBy", info.lockedBy);
    return object;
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

struct Vivid {
    QString node;
    std::shared_ptr<V4l2Ioctl> ioctl;
    std::vector<std::shared_ptr<CameraControl>> controls;
    QJsonArray json;
};
Vivid& vivid()
{
    static Vivid v;
    return v;
}

TEST(VividControls, TheListIsTheDriversAsV4l2CtlShowsIt)
{
    auto& v = vivid();
    v.node = vividNode();
    ASSERT_FALSE(v.node.isEmpty()) << "no vivid capture node";
    int error = 0;
    v.ioctl = std::shared_ptr<V4l2Ioctl>(V4l2NodeIoctl::open(v.node, &error));
    ASSERT_TRUE(v.ioctl) << qPrintable(v.node) << ": errno " << error;

    // The transport as the camera's I/O thread has it: no video-control entities are needed to
    // list the driver's own controls.
    V4l2Interface transport(v.ioctl, VideoControlEntities(), 0);
    v.controls = transport.driverControls();
    for (const auto& control : v.controls)
        v.json.append(toJson(*control));
    std::printf("--- Corvane's list of %s\n%s--- end\n", qPrintable(v.node),
                QJsonDocument(v.json).toJson(QJsonDocument::Indented).constData());

    QJsonArray compared = v.json;
    if (const QString file = qEnvironmentVariable("CORVANE_CONTROLS_JSON"); !file.isEmpty()) {
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << qPrintable(file);
        compared = QJsonDocument::fromJson(in.readAll()).array();
        std::printf("comparing %s instead\n", qPrintable(file));
    }

    const QString listing = runV4l2Ctl({QStringLiteral("-d"), v.node, QStringLiteral("--list-ctrls-menus")});
    std::printf("--- v4l2-ctl --list-ctrls-menus\n%s--- end\n", qPrintable(listing));
    const auto listed = parseListing(listing);
    ASSERT_GE(listed.size(), 10u) << "v4l2-ctl listed too little to compare with";

    std::map<QString, QJsonObject> byName; // v4l2-ctl's name of each of Corvane's controls
    for (const QJsonValue& value : compared) {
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

// The control of a type to set: vivid's own test control of that type where it has a settable
// one, so that setting it changes nothing else on the device.
std::shared_ptr<V4l2DriverControl> settable(ControlType type)
{
    for (const auto& control : vivid().controls) {
        auto driverControl = std::dynamic_pointer_cast<V4l2DriverControl>(control);
        if (!driverControl || control->info().type != type || driverControl->id() < kVividTestControls
            || driverControl->id() > kVividTestControls + 0xff)
            continue;
        if (control->currentFlags & (readOnly | grabbed | volatileValue | inactive))
            continue;
        if (type == ControlType::button && driverControl->id() != kVividTestControls)
            continue;
        return driverControl;
    }
    return nullptr;
}

QString readBack(const CameraControl& control)
{
    const QString name = v4l2CtlName(control.info().label);
    const QString out = runV4l2Ctl({QStringLiteral("-d"), vivid().node, QStringLiteral("--get-ctrl"), name}).trimmed();
    const QString prefix = name + QStringLiteral(": ");
    if (!out.startsWith(prefix))
        return QStringLiteral("(v4l2-ctl: %1)").arg(out);
    QString value = out.mid(prefix.size());
    if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))
        return value.mid(1, value.size() - 2);
    // A menu's index is followed by its entry: "1 (Menu Item 1)".
    return value.section(QLatin1Char(' '), 0, 0);
}

TEST(VividControls, ASetOfEachTypeReachesTheDriver)
{
    ASSERT_FALSE(vivid().controls.empty()) << "the list was not read";
    for (const ControlType type : {ControlType::integer, ControlType::boolean, ControlType::menu, ControlType::integerMenu,
                                   ControlType::bitmask, ControlType::integer64}) {
        SCOPED_TRACE(typeName(type));
        const auto control = settable(type);
        ASSERT_TRUE(control) << "vivid has no settable test control of this type";
        const ControlInfo& info = control->info();
        ASSERT_EQ(control->read(), UsbError::Ok);
        const int64_t before = control->value;
        int64_t wanted = before;
        switch (type) {
        case ControlType::integer:
            wanted = before == info.maximum ? info.minimum : info.maximum;
            break;
        case ControlType::integer64:
            // Beyond 32 bits, and negative: a value that only the 64-bit member carries whole.
            wanted = std::clamp<int64_t>(-(int64_t(1) << 40) - 3, info.minimum, info.maximum);
            if (wanted == before)
                wanted = info.maximum;
            break;
        case ControlType::boolean:
            wanted = before ? 0 : 1;
            break;
        case ControlType::bitmask:
            wanted = int64_t(uint32_t(before) ^ uint32_t(info.maximum));
            break;
        default: // the menus: another entry than the current one
            for (const auto& entry : info.menu) {
                if (entry.value != before) {
                    wanted = entry.value;
                    break;
                }
            }
            break;
        }
        ASSERT_NE(wanted, before) << "no other value to set";
        ASSERT_EQ(control->write(wanted), UsbError::Ok) << qPrintable(info.name) << " = " << wanted;
        const QString seen = readBack(*control);
        if (type == ControlType::bitmask)
            EXPECT_EQ(uint32_t(seen.toLongLong(nullptr, 0)), uint32_t(wanted)) << qPrintable(seen);
        else
            EXPECT_EQ(seen, QString::number(wanted)) << qPrintable(info.name);
        EXPECT_EQ(control->value.load(), wanted) << "the cache holds what the driver has";
        std::printf("%s (%s): %lld -> %lld, v4l2-ctl reads %s\n", qPrintable(info.name), typeName(type),
                    static_cast<long long>(before), static_cast<long long>(wanted), qPrintable(seen));
    }

    {
        const auto control = settable(ControlType::string);
        ASSERT_TRUE(control) << "vivid has no settable string control";
        const ControlInfo& info = control->info();
        ASSERT_EQ(control->readText(), UsbError::Ok);
        // The longest text the driver takes in whole steps from its shortest.
        const int64_t length = info.minimum + (info.maximum - info.minimum) / std::max<int64_t>(info.step, 1) * std::max<int64_t>(info.step, 1);
        QString wanted = QStringLiteral("corvane-v4l2").left(int(length));
        if (wanted == control->text())
            wanted = QStringLiteral("zyxwvutsrqpo").left(int(length));
        ASSERT_EQ(control->writeText(wanted), UsbError::Ok) << qPrintable(info.name) << " = " << qPrintable(wanted);
        EXPECT_EQ(readBack(*control), wanted);
        ASSERT_EQ(control->readText(), UsbError::Ok);
        EXPECT_EQ(control->text(), wanted);
        std::printf("%s (string): '%s'\n", qPrintable(info.name), qPrintable(wanted));
    }

    {
        // A button has no value to read back: the driver taking the press is what can be seen.
        const auto control = settable(ControlType::button);
        ASSERT_TRUE(control) << "vivid has no button";
        EXPECT_EQ(control->write(1), UsbError::Ok) << qPrintable(control->info().name);
        std::printf("%s (button): pressed\n", qPrintable(control->info().name));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
