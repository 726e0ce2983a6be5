#include "cli/ControlText.h"

#include "cli/SettingCatalog.h"
#include "controls/ControlSet.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <cstdlib>

namespace {

struct FlagName {
    ControlFlag flag;
    const char* name;
};

constexpr FlagName kFlagNames[]{
    {readOnly, "read-only"}, {writeOnly, "write-only"}, {inactive, "inactive"},
    {grabbed, "grabbed"},    {volatileValue, "volatile"},
};

bool isMenu(ControlType type)
{
    return type == ControlType::menu || type == ControlType::integerMenu;
}

// A whole number in decimal, or in hex after 0x (bit masks read better so); a sign only before
// decimal digits.
std::optional<int64_t> wholeNumber(const QString& text)
{
    bool ok = false;
    qlonglong number = 0;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        number = static_cast<qlonglong>(text.mid(2).toULongLong(&ok, 16));
    else
        number = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return static_cast<int64_t>(number);
}

bool isOffered(const CameraControl& control)
{
    return !control.info().has(disabled) && !SettingCatalog::find(control.name());
}

} // namespace

std::vector<std::shared_ptr<CameraControl>> ControlText::offered(const ControlSet& controls)
{
    std::vector<std::shared_ptr<CameraControl>> shown;
    for (const auto& control : controls.controls()) {
        if (isOffered(*control))
            shown.push_back(control);
    }
    return shown;
}

std::shared_ptr<CameraControl> ControlText::find(const ControlSet& controls, const QString& name)
{
    auto control = controls.find(name);
    return control && isOffered(*control) ? control : nullptr;
}

QString ControlText::typeName(ControlType type)
{
    switch (type) {
    case ControlType::integer:
        return QStringLiteral("integer");
    case ControlType::boolean:
        return QStringLiteral("boolean");
    case ControlType::menu:
        return QStringLiteral("menu");
    case ControlType::integerMenu:
        return QStringLiteral("integer-menu");
    case ControlType::button:
        return QStringLiteral("button");
    case ControlType::bitmask:
        return QStringLiteral("bitmask");
    case ControlType::integer64:
        return QStringLiteral("integer64");
    case ControlType::string:
        return QStringLiteral("string");
    case ControlType::relative:
        return QStringLiteral("relative");
    }
    return {};
}

QStringList ControlText::flagNames(uint32_t flags)
{
    QStringList names;
    for (const FlagName& entry : kFlagNames) {
        if (flags & entry.flag)
            names << QLatin1String(entry.name);
    }
    return names;
}

QString ControlText::menuWord(const QString& entryName)
{
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    QString word = entryName.toLower();
    word.replace(others, QStringLiteral("-"));
    while (word.startsWith(QLatin1Char('-')))
        word.remove(0, 1);
    while (word.endsWith(QLatin1Char('-')))
        word.chop(1);
    return word;
}

QJsonObject ControlText::toJson(const CameraControl& control)
{
    const ControlInfo& info = control.info();
    QJsonObject object{
        {QStringLiteral("name"), info.name},
        {QStringLiteral("label"), info.label},
        {QStringLiteral("group"), info.group},
        {QStringLiteral("type"), typeName(info.type)},
        {QStringLiteral("minimum"), static_cast<qint64>(info.minimum)},
        {QStringLiteral("maximum"), static_cast<qint64>(info.maximum)},
        {QStringLiteral("step"), static_cast<qint64>(info.step)},
    };
    if (info.hasDefault)
        object[QStringLiteral("default")] = static_cast<qint64>(info.defaultValue);
    if (control.hasKnownValue) {
        if (info.type == ControlType::string)
            object[QStringLiteral("value")] = control.text();
        else
            object[QStringLiteral("value")] = static_cast<qint64>(control.value.load());
    }
    object[QStringLiteral("flags")] = QJsonArray::fromStringList(flagNames(control.currentFlags));
    if (isMenu(info.type)) {
        QJsonArray menu;
        for (const ControlMenuEntry& entry : info.menu)
            menu.append(QJsonObject{{QStringLiteral("value"), static_cast<qint64>(entry.value)},
                                    {QStringLiteral("name"), entry.name}});
        object[QStringLiteral("menu")] = menu;
    }
    if (!info.lockedBy.isEmpty())
        object[QStringLiteral("lockedBy")] = info.lockedBy;
    return object;
}

QString ControlText::format(const ControlInfo& info, int64_t value)
{
    switch (info.type) {
    case ControlType::boolean:
        return value ? QStringLiteral("on") : QStringLiteral("off");
    case ControlType::menu:
        for (const ControlMenuEntry& entry : info.menu) {
            if (entry.value == value)
                return entry.name;
        }
        break; // a value the menu does not name: its number
    case ControlType::bitmask:
        return QStringLiteral("0x") + QString::number(static_cast<qulonglong>(value), 16);
    case ControlType::button:
        return QStringLiteral("-");
    default:
        break;
    }
    return QString::number(static_cast<qlonglong>(value));
}

QString ControlText::value(const CameraControl& control)
{
    const ControlInfo& info = control.info();
    if (info.type == ControlType::button || info.type == ControlType::relative)
        return QStringLiteral("-");
    if (!control.hasKnownValue)
        return QStringLiteral("unknown");
    if (info.type == ControlType::string)
        return control.text();
    return format(info, control.value);
}

QString ControlText::range(const ControlInfo& info)
{
    switch (info.type) {
    case ControlType::integer:
    case ControlType::integer64:
        return QStringLiteral("%1..%2 step %3").arg(info.minimum).arg(info.maximum).arg(info.step);
    case ControlType::boolean:
        return QStringLiteral("on/off");
    case ControlType::menu:
    case ControlType::integerMenu: {
        QStringList entries;
        for (const ControlMenuEntry& entry : info.menu)
            entries << (info.type == ControlType::menu ? QStringLiteral("%1 %2").arg(entry.value).arg(entry.name)
                                                       : QString::number(entry.value));
        return entries.join(QStringLiteral(", "));
    }
    case ControlType::bitmask:
        return QStringLiteral("bits 0x") + QString::number(static_cast<qulonglong>(info.maximum), 16);
    case ControlType::relative:
        return QStringLiteral("speed %1..%2, sign the direction, 0 stops").arg(info.minimum).arg(info.maximum);
    case ControlType::button:
    case ControlType::string:
        break;
    }
    return QStringLiteral("-");
}

QString ControlText::flagText(const CameraControl& control)
{
    QStringList shown;
    for (const QString& name : flagNames(control.currentFlags)) {
        if (name == QLatin1String("inactive") && !control.info().lockedBy.isEmpty())
            shown << QStringLiteral("inactive (held by %1)").arg(control.info().lockedBy);
        else
            shown << name;
    }
    return shown.isEmpty() ? QStringLiteral("-") : shown.join(QStringLiteral(", "));
}

std::optional<int64_t> ControlText::parse(const ControlInfo& info, const QString& text, QString* expected)
{
    const auto explain = [&](const QString& what) -> std::optional<int64_t> {
        if (expected)
            *expected = what;
        return std::nullopt;
    };
    switch (info.type) {
    case ControlType::boolean: {
        const QString word = text.toLower();
        if (word == QLatin1String("on") || word == QLatin1String("true") || word == QLatin1String("1"))
            return 1;
        if (word == QLatin1String("off") || word == QLatin1String("false") || word == QLatin1String("0"))
            return 0;
        return explain(QStringLiteral("on or off"));
    }
    case ControlType::menu:
    case ControlType::integerMenu: {
        // The entry's own name wins over its word form, so that two entries whose names differ
        // only in punctuation are both reachable.
        for (const ControlMenuEntry& entry : info.menu) {
            if (entry.name.compare(text, Qt::CaseInsensitive) == 0)
                return entry.value;
        }
        const QString word = menuWord(text);
        std::optional<int64_t> byWord;
        int matches = 0;
        for (const ControlMenuEntry& entry : info.menu) {
            if (!word.isEmpty() && menuWord(entry.name) == word) {
                byWord = entry.value;
                ++matches;
            }
        }
        if (matches == 1)
            return byWord;
        if (const auto number = wholeNumber(text)) {
            for (const ControlMenuEntry& entry : info.menu) {
                if (entry.value == *number)
                    return number;
            }
        }
        QStringList entries;
        for (const ControlMenuEntry& entry : info.menu)
            entries << (info.type == ControlType::menu ? QStringLiteral("%1 (%2)").arg(menuWord(entry.name)).arg(entry.value)
                                                       : QString::number(entry.value));
        return explain(QStringLiteral("one of %1").arg(entries.join(QStringLiteral(", "))));
    }
    case ControlType::button:
        if (text.isEmpty() || text.compare(QLatin1String("press"), Qt::CaseInsensitive) == 0)
            return 1;
        return explain(QStringLiteral("no value (or \"press\")"));
    case ControlType::string:
        // Texts are taken as they are typed; SetCommand checks their length.
        return explain(QStringLiteral("a text"));
    case ControlType::integer:
    case ControlType::integer64:
    case ControlType::relative:
    case ControlType::bitmask:
        if (const auto number = wholeNumber(text))
            return number;
        return explain(QStringLiteral("a whole number"));
    }
    return explain(QStringLiteral("a value"));
}

QString ControlText::outsideRange(const ControlInfo& info, int64_t value)
{
    switch (info.type) {
    case ControlType::integer:
    case ControlType::integer64:
        if (value < info.minimum || value > info.maximum)
            return QStringLiteral("outside the range %1..%2").arg(info.minimum).arg(info.maximum);
        break;
    case ControlType::relative: {
        const int64_t speed = std::llabs(value);
        if (value != 0 && (speed < info.minimum || speed > info.maximum))
            return QStringLiteral("outside the speeds %1..%2 (either sign; 0 stops)").arg(info.minimum).arg(info.maximum);
        break;
    }
    case ControlType::bitmask:
        if ((static_cast<uint64_t>(value) & ~static_cast<uint64_t>(info.maximum)) != 0)
            return QStringLiteral("outside the bits 0x%1").arg(QString::number(static_cast<qulonglong>(info.maximum), 16));
        break;
    default:
        break;
    }
    return {};
}
