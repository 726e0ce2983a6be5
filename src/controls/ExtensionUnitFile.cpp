#include "controls/ExtensionUnitFile.h"

#include "foundation/JsonInteger.h"
#include "platform/usb/ExtensionGuidText.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <set>

namespace {

using Result = Expected<ExtensionUnitFile, QString>;

// A file larger than this is no description of one unit.
constexpr qint64 kLargestFile = 1024 * 1024;
// wLength is 16 bits, but no camera has a control anywhere near that long.
constexpr int kLargestControl = 1024;

// The member being read and the file it belongs to, for the one-line reason.
struct Failure {
    QString reason;
};

// A USB ID as people write it: four hex digits ("046d").
std::optional<uint16_t> usbId(const QJsonValue& value)
{
    const QString text = value.toString();
    if (!value.isString() || text.size() != 4)
        return std::nullopt;
    uint16_t id = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const int digit = u >= u'0' && u <= u'9' ? u - u'0'
            : u >= u'a' && u <= u'f'             ? u - u'a' + 10
            : u >= u'A' && u <= u'F'             ? u - u'A' + 10
                                                 : -1;
        if (digit < 0)
            return std::nullopt;
        id = static_cast<uint16_t>(id << 4 | digit);
    }
    return id;
}

// A part of a stable name (a file's base name, a control's name): 1..64 of a-z, 0-9 and '-',
// starting with a letter or digit. Checked by hand: the files are read as a command starts.
bool isNamePart(QStringView text)
{
    if (text.isEmpty() || text.size() > 64)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool letterOrDigit = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
        if (!letterOrDigit && (i == 0 || c != u'-'))
            return false;
    }
    return true;
}

// The values a bit field of this width can hold, as the control reads them.
int64_t fieldLowest(int width, bool isSigned)
{
    return isSigned ? (width >= 64 ? INT64_MIN : -(int64_t(1) << (width - 1))) : 0;
}
int64_t fieldHighest(int width, bool isSigned)
{
    if (width >= 64)
        return INT64_MAX;
    return isSigned ? (int64_t(1) << (width - 1)) - 1 : (width == 63 ? INT64_MAX : (int64_t(1) << width) - 1);
}

class ControlReader {
public:
    ControlReader(const QJsonObject& object, QString where) : m_object(object), m_where(std::move(where)) {}

    QString problem;

    // An integer member in [low, high]; `fallback` when absent (none = required).
    std::optional<int64_t> integer(const char* key, int64_t low, int64_t high, std::optional<int64_t> fallback,
                                   const QString& range = QString())
    {
        if (!problem.isEmpty())
            return std::nullopt;
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (v.isUndefined()) {
            if (!fallback)
                fail(key, QStringLiteral("missing"));
            return fallback;
        }
        const auto n = exactJsonInteger(v);
        if (!n || *n < low || *n > high) {
            fail(key, QStringLiteral("must be %1").arg(range.isEmpty() ? QStringLiteral("%1..%2").arg(low).arg(high) : range));
            return std::nullopt;
        }
        return n;
    }

    void fail(const char* key, const QString& what) { fail(QLatin1String(key), what); }
    void fail(QLatin1String key, const QString& what)
    {
        if (problem.isEmpty())
            problem = QStringLiteral("%1.%2: %3").arg(m_where, key, what);
    }

private:
    const QJsonObject& m_object;
    QString m_where;
};

std::optional<ExtensionControlDescription> parseControl(const QJsonValue& entry, const QString& where,
                                                        QString& problem)
{
    if (!entry.isObject()) {
        problem = where + QStringLiteral(": must be an object");
        return std::nullopt;
    }
    const QJsonObject object = entry.toObject();
    ControlReader read(object, where);
    ExtensionControlDescription control;

    control.name = object.value(QStringLiteral("name")).toString();
    if (!isNamePart(control.name))
        read.fail("name", QStringLiteral("must be 1..64 of a-z, 0-9 and '-', starting with a letter or digit"));
    const QJsonValue label = object.value(QStringLiteral("label"));
    if (!label.isUndefined() && (!label.isString() || label.toString().trimmed().isEmpty()))
        read.fail("label", QStringLiteral("must be a non-empty string"));
    control.label = label.isString() ? label.toString().simplified() : control.name;

    const QString type = object.value(QStringLiteral("type")).toString(QStringLiteral("integer"));
    if (type == QLatin1String("integer"))
        control.type = ControlType::integer;
    else if (type == QLatin1String("boolean"))
        control.type = ControlType::boolean;
    else if (type == QLatin1String("menu"))
        control.type = ControlType::menu;
    else
        read.fail("type", QStringLiteral("must be \"integer\", \"boolean\" or \"menu\""));

    const auto selector = read.integer("selector", 1, 255, std::nullopt);
    const auto size = read.integer("size", 1, kLargestControl, std::nullopt);
    const int bits = size ? static_cast<int>(*size) * 8 : 0;
    const auto offset = read.integer("bitOffset", 0, std::max(bits - 1, 0), 0,
                                     QStringLiteral("0..%1 (inside the control's %2 bytes)").arg(bits - 1).arg(size.value_or(0)));
    const auto width = read.integer("bitWidth", 1, 64, std::min(bits, 64));
    if (read.problem.isEmpty() && *offset + *width > bits)
        read.fail("bitWidth", QStringLiteral("the field (bits %1..%2) runs past the control's %3 bytes")
                                  .arg(*offset).arg(*offset + *width - 1).arg(*size));
    const QJsonValue isSigned = object.value(QStringLiteral("signed"));
    if (!isSigned.isUndefined() && !isSigned.isBool())
        read.fail("signed", QStringLiteral("must be true or false"));
    if (!read.problem.isEmpty()) {
        problem = read.problem;
        return std::nullopt;
    }
    control.selector = static_cast<uint8_t>(*selector);
    control.layout.size = static_cast<int>(*size);
    control.layout.bitOffset = static_cast<int>(*offset);
    control.layout.bitWidth = static_cast<int>(*width);
    control.layout.isSigned = isSigned.toBool(false);

    // Every value the file gives must fit the field, as the control reads it back.
    const int64_t low = fieldLowest(control.layout.bitWidth, control.layout.isSigned);
    const int64_t high = fieldHighest(control.layout.bitWidth, control.layout.isSigned);
    const QString fits = QStringLiteral("%1..%2 (what the %3-bit field holds)").arg(low).arg(high).arg(control.layout.bitWidth);

    if (control.type == ControlType::menu) {
        const QJsonValue menu = object.value(QStringLiteral("menu"));
        if (!menu.isArray() || menu.toArray().isEmpty()) {
            problem = where + QStringLiteral(".menu: must be a non-empty array of {\"value\", \"name\"}");
            return std::nullopt;
        }
        std::set<int64_t> values;
        const QJsonArray entries = menu.toArray();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const QString at = QStringLiteral("%1.menu[%2]").arg(where).arg(i);
            const QJsonObject entry = entries[i].toObject();
            ControlReader readEntry(entry, at);
            const auto value = readEntry.integer("value", low, high, std::nullopt, fits);
            const QString name = entry.value(QStringLiteral("name")).toString().simplified();
            if (readEntry.problem.isEmpty() && name.isEmpty())
                readEntry.fail("name", QStringLiteral("must be a non-empty string"));
            if (readEntry.problem.isEmpty() && !values.insert(*value).second)
                readEntry.fail("value", QStringLiteral("%1 is given twice").arg(*value));
            if (!entries[i].isObject())
                readEntry.problem = at + QStringLiteral(": must be an object");
            if (!readEntry.problem.isEmpty()) {
                problem = readEntry.problem;
                return std::nullopt;
            }
            control.menu.push_back({*value, name});
        }
    } else if (object.contains(QStringLiteral("menu"))) {
        problem = where + QStringLiteral(".menu: only a control of type \"menu\" has one");
        return std::nullopt;
    }

    const bool isBoolean = control.type == ControlType::boolean;
    const int64_t lowest = isBoolean ? 0 : low;
    const int64_t highest = isBoolean ? 1 : high;
    const QString range = isBoolean ? QStringLiteral("0 or 1") : fits;
    if (control.type == ControlType::integer) {
        const bool hasMinimum = object.contains(QStringLiteral("minimum"));
        if (hasMinimum != object.contains(QStringLiteral("maximum")))
            read.fail(hasMinimum ? "maximum" : "minimum", QStringLiteral("give both minimum and maximum, or neither"));
        if (hasMinimum) {
            control.minimum = read.integer("minimum", low, high, std::nullopt, fits);
            control.maximum = read.integer("maximum", low, high, std::nullopt, fits);
            if (read.problem.isEmpty() && *control.minimum > *control.maximum)
                read.fail("maximum", QStringLiteral("must not be below minimum"));
        }
        if (object.contains(QStringLiteral("step")))
            control.step = read.integer("step", 1, high > 0 ? high : 1, std::nullopt);
    } else {
        for (const char* key : {"minimum", "maximum", "step"}) {
            if (object.contains(QLatin1String(key)))
                read.fail(key, QStringLiteral("only an integer control has a range"));
        }
    }
    if (object.contains(QStringLiteral("default"))) {
        control.defaultValue = read.integer("default", lowest, highest, std::nullopt, range);
        if (read.problem.isEmpty() && control.minimum
            && (*control.defaultValue < *control.minimum || *control.defaultValue > *control.maximum))
            read.fail("default", QStringLiteral("must be within minimum..maximum"));
        if (read.problem.isEmpty() && control.type == ControlType::menu
            && std::none_of(control.menu.begin(), control.menu.end(),
                            [&](const ControlMenuEntry& e) { return e.value == *control.defaultValue; }))
            read.fail("default", QStringLiteral("must be one of the menu's values"));
    }
    if (!read.problem.isEmpty()) {
        problem = read.problem;
        return std::nullopt;
    }
    return control;
}

} // namespace

ControlInfo ExtensionControlDescription::info(const QString& fileBaseName, const QString& group) const
{
    ControlInfo result;
    result.name = fileBaseName + QLatin1Char('/') + name;
    result.label = label;
    result.group = group;
    result.type = type;
    result.menu = menu;
    if (type == ControlType::boolean) {
        result.minimum = 0;
        result.maximum = 1;
    } else if (type == ControlType::menu && !menu.empty()) {
        result.minimum = std::min_element(menu.begin(), menu.end(), [](auto& a, auto& b) { return a.value < b.value; })->value;
        result.maximum = std::max_element(menu.begin(), menu.end(), [](auto& a, auto& b) { return a.value < b.value; })->value;
    } else {
        result.minimum = minimum.value_or(fieldLowest(layout.bitWidth, layout.isSigned));
        result.maximum = maximum.value_or(fieldHighest(layout.bitWidth, layout.isSigned));
    }
    result.step = step.value_or(1);
    if (defaultValue) {
        result.defaultValue = *defaultValue;
        result.hasDefault = true;
    }
    return result;
}

bool ExtensionUnitFile::appliesTo(uint16_t vendorId, uint16_t productId) const
{
    if (devices.empty())
        return true;
    return std::any_of(devices.begin(), devices.end(), [&](const ExtensionDeviceMatch& match) {
        return match.vendorId == vendorId && (!match.productId || *match.productId == productId);
    });
}

Expected<ExtensionUnitFile, QString> ExtensionUnitFile::parse(const QByteArray& json, const QString& fileName)
{
    const auto fail = [&](const QString& reason) { return Result::failure(fileName + QStringLiteral(": ") + reason); };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(QStringLiteral("not valid JSON: %1 at offset %2").arg(parseError.errorString()).arg(parseError.offset));
    if (!document.isObject())
        return fail(QStringLiteral("must be a JSON object"));
    const QJsonObject root = document.object();

    ExtensionUnitFile file;
    file.baseName = QFileInfo(fileName).completeBaseName();
    if (!isNamePart(file.baseName))
        return fail(QStringLiteral("the file name must be 1..64 of a-z, 0-9 and '-' before \".json\" (it names the controls)"));
    file.displayName = root.value(QStringLiteral("name")).toString().simplified();
    if (file.displayName.isEmpty())
        return fail(QStringLiteral("name: must be a non-empty string"));
    const auto guid = ExtensionGuidText::parse(root.value(QStringLiteral("guid")).toString());
    if (!guid)
        return fail(QStringLiteral("guid: must be a GUID such as \"63610682-5070-49ab-b8cc-b3855e8d221f\""));
    file.guid = *guid;

    const QJsonValue devices = root.value(QStringLiteral("devices"));
    if (!devices.isUndefined() && !devices.isArray())
        return fail(QStringLiteral("devices: must be an array of {\"vendorId\", \"productId\"}"));
    const QJsonArray deviceList = devices.toArray();
    for (qsizetype i = 0; i < deviceList.size(); ++i) {
        const QString at = QStringLiteral("devices[%1]").arg(i);
        const QJsonObject entry = deviceList[i].toObject();
        if (!deviceList[i].isObject())
            return fail(at + QStringLiteral(": must be an object"));
        const auto vendor = usbId(entry.value(QStringLiteral("vendorId")));
        if (!vendor)
            return fail(at + QStringLiteral(".vendorId: must be four hex digits such as \"046d\""));
        ExtensionDeviceMatch match{*vendor, std::nullopt};
        if (entry.contains(QStringLiteral("productId"))) {
            match.productId = usbId(entry.value(QStringLiteral("productId")));
            if (!match.productId)
                return fail(at + QStringLiteral(".productId: must be four hex digits such as \"085e\""));
        }
        file.devices.push_back(match);
    }

    const QJsonValue controls = root.value(QStringLiteral("controls"));
    if (!controls.isArray() || controls.toArray().isEmpty())
        return fail(QStringLiteral("controls: must be a non-empty array"));
    const QJsonArray controlList = controls.toArray();
    std::set<QString> names;
    for (qsizetype i = 0; i < controlList.size(); ++i) {
        const QString at = QStringLiteral("controls[%1]").arg(i);
        QString problem;
        auto control = parseControl(controlList[i], at, problem);
        if (!control)
            return fail(problem);
        if (!names.insert(control->name).second)
            return fail(at + QStringLiteral(".name: \"%1\" is given twice").arg(control->name));
        file.controls.push_back(std::move(*control));
    }
    return file;
}

Expected<ExtensionUnitFile, QString> ExtensionUnitFile::load(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result::failure(QStringLiteral("%1: cannot be read (%2)").arg(name, file.errorString()));
    if (file.size() > kLargestFile)
        return Result::failure(QStringLiteral("%1: too large for an extension-unit file").arg(name));
    return parse(file.read(kLargestFile), name);
}
