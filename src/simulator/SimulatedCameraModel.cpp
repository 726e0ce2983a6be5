#include "simulator/SimulatedCameraModel.h"

#include "foundation/JsonInteger.h"
#include "platform/usb/DescriptorReader.h"
#include "platform/usb/ExtensionGuidText.h"
#include "simulator/SimulatedDescriptorBlock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <utility>

namespace {

using Failure = Expected<SimulatedCameraModel, QString>;

// A value of an n-byte control may be written signed or unsigned (-64 or 65472 for two bytes);
// anything wider than the control is a mistake in the model.
bool fitsWidth(int64_t value, unsigned length)
{
    if (length >= 8)
        return true;
    const int64_t low = -(int64_t{1} << (8 * length - 1));
    const int64_t high = (int64_t{1} << (8 * length)) - 1;
    return value >= low && value <= high;
}

struct ControlReader {
    const QJsonObject& object;
    SimulatedControl& control;
    QString where;
    QString error;

    std::optional<int64_t> value(const QString& key, bool required)
    {
        const QJsonValue v = object.value(key);
        if (v.isUndefined()) {
            if (required)
                error = QStringLiteral("%1: \"%2\" is missing").arg(where, key);
            return std::nullopt;
        }
        if (control.kind == SimulatedControl::Kind::PanTilt) {
            const QJsonArray pair = v.toArray();
            int64_t fields[2] = {0, 0};
            bool valid = v.isArray() && pair.size() == 2;
            for (int i = 0; valid && i < 2; ++i) {
                const auto n = exactJsonInteger(pair[i]);
                valid = n.has_value() && *n >= INT32_MIN && *n <= INT32_MAX;
                if (valid)
                    fields[i] = *n;
            }
            if (!valid) {
                error = QStringLiteral("%1: \"%2\" must be a [pan, tilt] pair of 32-bit integers (arc seconds)")
                            .arg(where, key);
                return std::nullopt;
            }
            const int64_t pan = fields[0];
            const int64_t tilt = fields[1];
            return SimulatedControl::panTiltPayload(static_cast<int32_t>(pan), static_cast<int32_t>(tilt));
        }
        if (control.kind == SimulatedControl::Kind::Fields) {
            const QJsonArray values = v.toArray();
            bool valid = v.isArray() && values.size() == static_cast<qsizetype>(control.fields.size());
            int64_t payload = 0;
            for (std::size_t i = 0; valid && i < control.fields.size(); ++i) {
                const auto n = exactJsonInteger(values[static_cast<qsizetype>(i)]);
                valid = n.has_value() && fitsWidth(*n, control.fields[i].bytes);
                if (valid)
                    payload = SimulatedControl::withField(payload, control.fields[i], *n);
            }
            if (!valid) {
                error = QStringLiteral("%1: \"%2\" must be an array of %3 integers, each fitting its field")
                            .arg(where, key)
                            .arg(control.fields.size());
                return std::nullopt;
            }
            return control.normalized(payload);
        }
        const auto n = exactJsonInteger(v);
        if (!n) {
            error = QStringLiteral("%1: \"%2\" must be an integer").arg(where, key);
            return std::nullopt;
        }
        if (!fitsWidth(*n, control.length)) {
            error = QStringLiteral("%1: \"%2\" %3 does not fit in %4 byte(s)").arg(where, key).arg(*n).arg(control.length);
            return std::nullopt;
        }
        return control.normalized(*n);
    }
};

// A name from the file as it may appear in a one-line reason: a line break or other control
// character in it would split the message the user reads.
QString oneLine(QString text)
{
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
            || c.category() == QChar::Separator_Paragraph)
            c = QChar(0xFFFD);
    }
    return text;
}

// The fields of a "fields" control, in payload order; they must fill its length exactly. Returns
// the reason when they do not.
QString parseFields(const QJsonValue& value, SimulatedControl& control)
{
    using Role = SimulatedControl::Field::Role;
    static const struct {
        const char* name;
        Role role;
        uint8_t bytes;
        bool isSigned;
    } kinds[] = {
        {"u8", Role::value, 1, false},  {"s8", Role::value, 1, true},    {"u16", Role::value, 2, false},
        {"s16", Role::value, 2, true},  {"u32", Role::value, 4, false},  {"s32", Role::value, 4, true},
        {"direction", Role::direction, 1, true}, {"speed", Role::speed, 1, false}, {"flag", Role::flag, 1, false},
    };
    const QJsonArray names = value.toArray();
    if (!value.isArray() || names.isEmpty())
        return QStringLiteral("\"fields\" must be a non-empty array of u8, s8, u16, s16, u32, s32, direction, speed, flag");
    unsigned offset = 0;
    for (const QJsonValue& name : names) {
        const auto kind = std::find_if(std::begin(kinds), std::end(kinds),
                                       [&](const auto& k) { return name.toString() == QLatin1String(k.name); });
        if (kind == std::end(kinds))
            return QStringLiteral("\"fields\" must be a non-empty array of u8, s8, u16, s16, u32, s32, direction, speed, flag");
        control.fields.push_back({kind->role, static_cast<uint8_t>(offset), kind->bytes, kind->isSigned});
        offset += kind->bytes;
    }
    if (offset != control.length)
        return QStringLiteral("the fields take %1 byte(s), not the control's %2").arg(offset).arg(control.length);
    return {};
}

Expected<SimulatedControl, QString> parseControl(const QJsonValue& entry, int index, std::optional<ExtensionGuid>& guid)
{
    const QString where = QStringLiteral("control %1").arg(index);
    if (!entry.isObject())
        return Expected<SimulatedControl, QString>::failure(where + QStringLiteral(": not an object"));
    const QJsonObject object = entry.toObject();
    SimulatedControl control;
    control.name = object.value(QStringLiteral("name")).toString();
    const QString label = control.name.isEmpty() ? where : QStringLiteral("%1 (%2)").arg(where, oneLine(control.name));

    const QString type = object.value(QStringLiteral("type")).toString(QStringLiteral("integer"));
    if (type == QLatin1String("integer"))
        control.kind = SimulatedControl::Kind::Integer;
    else if (type == QLatin1String("boolean"))
        control.kind = SimulatedControl::Kind::Boolean;
    else if (type == QLatin1String("bitmap"))
        control.kind = SimulatedControl::Kind::Bitmap;
    else if (type == QLatin1String("pantilt"))
        control.kind = SimulatedControl::Kind::PanTilt;
    else if (type == QLatin1String("fields"))
        control.kind = SimulatedControl::Kind::Fields;
    else
        return Expected<SimulatedControl, QString>::failure(
            label + QStringLiteral(": \"type\" must be integer, boolean, bitmap, pantilt or fields"));

    // An extension-unit control may name its unit by GUID: the unit is then found in the
    // descriptor, or added to it.
    guid.reset();
    if (const QJsonValue v = object.value(QStringLiteral("extensionUnit")); !v.isUndefined()) {
        guid = ExtensionGuidText::parse(v.toString());
        if (!guid)
            return Expected<SimulatedControl, QString>::failure(
                label + QStringLiteral(": \"extensionUnit\" must be a GUID such as \"63610682-5070-49ab-b8cc-b3855e8d221f\""));
        if (object.contains(QStringLiteral("unit")))
            return Expected<SimulatedControl, QString>::failure(
                label + QStringLiteral(": give \"unit\" or \"extensionUnit\", not both"));
    }
    struct ByteField {
        const char* key;
        uint8_t* target;
        int64_t low;
        int64_t high;
        bool required;
    } fields[] = {
        {"unit", &control.unit, 1, 255, !guid},
        {"selector", &control.selector, 1, 255, true},
        {"length", &control.length, 1, 8, true},
        {"info", &control.info, 0, 255, false},
    };
    for (const auto& f : fields) {
        const QJsonValue v = object.value(QLatin1String(f.key));
        if (v.isUndefined() && !f.required)
            continue;
        const auto n = exactJsonInteger(v);
        if (!n || *n < f.low || *n > f.high)
            return Expected<SimulatedControl, QString>::failure(
                QStringLiteral("%1: \"%2\" must be an integer from %3 to %4").arg(label, QLatin1String(f.key)).arg(f.low).arg(f.high));
        *f.target = static_cast<uint8_t>(*n);
    }
    if (control.kind == SimulatedControl::Kind::PanTilt && control.length != 8)
        return Expected<SimulatedControl, QString>::failure(label + QStringLiteral(": a pantilt control is 8 bytes long"));
    bool rangedFields = false;
    if (control.kind == SimulatedControl::Kind::Fields) {
        if (auto problem = parseFields(object.value(QStringLiteral("fields")), control); !problem.isEmpty())
            return Expected<SimulatedControl, QString>::failure(label + QStringLiteral(": ") + problem);
        for (const auto& field : control.fields)
            rangedFields = rangedFields || field.role == SimulatedControl::Field::Role::value
                || field.role == SimulatedControl::Field::Role::speed;
    }
    // Whether a control is disabled by its automatic mode is the camera's present state, not a
    // fixed capability.
    control.info &= static_cast<uint8_t>(~SimulatedControl::kInfoDisabledByAuto);

    ControlReader reader{object, control, label, {}};
    const bool ranged = control.kind == SimulatedControl::Kind::Integer || control.kind == SimulatedControl::Kind::PanTilt
        || rangedFields;
    control.minimum = reader.value(QStringLiteral("minimum"), ranged);
    if (reader.error.isEmpty())
        control.maximum = reader.value(QStringLiteral("maximum"), ranged);
    if (reader.error.isEmpty())
        control.resolution = reader.value(QStringLiteral("resolution"), ranged || control.kind == SimulatedControl::Kind::Bitmap);
    std::optional<int64_t> def, cur;
    if (reader.error.isEmpty())
        def = reader.value(QStringLiteral("default"), true);
    if (reader.error.isEmpty())
        cur = reader.value(QStringLiteral("current"), true);
    if (!reader.error.isEmpty())
        return Expected<SimulatedControl, QString>::failure(reader.error);
    control.defaultValue = *def;
    control.current = *cur;

    const QJsonValue trouble = object.value(QStringLiteral("trouble"));
    if (!trouble.isUndefined()) {
        const QJsonObject t = trouble.toObject();
        const auto milliseconds = [&](const char* key) -> std::optional<int> {
            const auto n = exactJsonInteger(t.value(QLatin1String(key)));
            return n && *n >= 0 && *n <= 60000 ? std::optional<int>(static_cast<int>(*n)) : std::nullopt;
        };
        const auto flag = [&](const char* key) {
            const QJsonValue v = t.value(QLatin1String(key));
            return v.isUndefined() || v.isBool();
        };
        const bool valid = trouble.isObject() && flag("failsGetCur") && flag("shortAnswers")
            && (!t.contains(QStringLiteral("answerDelayMs")) || milliseconds("answerDelayMs"))
            && (!t.contains(QStringLiteral("timeoutMs")) || milliseconds("timeoutMs"));
        if (!valid)
            return Expected<SimulatedControl, QString>::failure(
                label + QStringLiteral(": \"trouble\" must be an object of answerDelayMs and timeoutMs (0 to 60000) "
                                       "and the booleans failsGetCur and shortAnswers"));
        control.answerDelayMs = milliseconds("answerDelayMs").value_or(0);
        control.timeoutMs = milliseconds("timeoutMs");
        control.failsGetCur = t.value(QStringLiteral("failsGetCur")).toBool();
        control.shortAnswers = t.value(QStringLiteral("shortAnswers")).toBool();
    }

    if (control.minimum.has_value() != control.maximum.has_value())
        return Expected<SimulatedControl, QString>::failure(label + QStringLiteral(": give both minimum and maximum, or neither"));
    if (control.minimum && control.kind == SimulatedControl::Kind::Fields) {
        for (const auto& field : control.fields) {
            if (SimulatedControl::fieldOf(*control.minimum, field) > SimulatedControl::fieldOf(*control.maximum, field))
                return Expected<SimulatedControl, QString>::failure(label + QStringLiteral(": minimum is above maximum in a field"));
        }
    }
    if (control.minimum && control.kind != SimulatedControl::Kind::PanTilt && control.kind != SimulatedControl::Kind::Fields
        && *control.minimum > *control.maximum)
        return Expected<SimulatedControl, QString>::failure(
            label + QStringLiteral(": minimum is above maximum (values are signed at the control's length)"));
    if (control.kind == SimulatedControl::Kind::PanTilt
        && (SimulatedControl::panOf(*control.minimum) > SimulatedControl::panOf(*control.maximum)
            || SimulatedControl::tiltOf(*control.minimum) > SimulatedControl::tiltOf(*control.maximum)))
        return Expected<SimulatedControl, QString>::failure(label + QStringLiteral(": minimum is above maximum"));
    if (!control.accepts(control.defaultValue) || !control.accepts(control.current))
        return Expected<SimulatedControl, QString>::failure(label + QStringLiteral(": default and current must be valid values of the control"));
    return control;
}

// The bytes of a descriptor written as hex pairs, with white space (ASCII: space, tab, line
// breaks) anywhere between the digits; none unless a whole, non-empty number of pairs remains. A
// plain loop: every simulated camera's model goes through here at start-up, and the block runs
// to a few kilobytes of text.
std::optional<std::vector<uint8_t>> hexBytes(const QString& text)
{
    auto digit = [](char16_t c) -> int {
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        return -1;
    };
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(text.size() / 2));
    int high = -1;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u' ' || u == u'\t' || u == u'\n' || u == u'\v' || u == u'\f' || u == u'\r')
            continue;
        const int value = digit(u);
        if (value < 0)
            return std::nullopt;
        if (high < 0) {
            high = value;
        } else {
            bytes.push_back(static_cast<uint8_t>(high << 4 | value));
            high = -1;
        }
    }
    if (high >= 0 || bytes.empty())
        return std::nullopt;
    return bytes;
}

} // namespace

Expected<SimulatedCameraModel, QString> SimulatedCameraModel::parse(const QByteArray& json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return Failure::failure(QStringLiteral("not valid JSON: %1 at offset %2").arg(parseError.errorString()).arg(parseError.offset));
    if (!document.isObject())
        return Failure::failure(QStringLiteral("the model must be a JSON object"));
    const QJsonObject root = document.object();

    SimulatedCameraModel model;
    model.name = root.value(QStringLiteral("name")).toString();
    model.uniqueID = root.value(QStringLiteral("uniqueID")).toString();
    if (model.name.isEmpty())
        return Failure::failure(QStringLiteral("\"name\" must be a non-empty string"));
    if (model.uniqueID.isEmpty())
        return Failure::failure(QStringLiteral("\"uniqueID\" must be a non-empty string"));
    for (auto [key, target] : {std::pair{"vendorId", &model.vendorId}, std::pair{"productId", &model.productId}}) {
        const auto n = exactJsonInteger(root.value(QLatin1String(key)));
        if (!n || *n < 0 || *n > 0xFFFF)
            return Failure::failure(QStringLiteral("\"%1\" must be an integer from 0 to 65535").arg(QLatin1String(key)));
        *target = static_cast<uint16_t>(*n);
    }

    if (const QJsonValue delay = root.value(QStringLiteral("answerDelayMs")); !delay.isUndefined()) {
        const auto n = exactJsonInteger(delay);
        if (!n || *n < 0 || *n > 60000)
            return Failure::failure(QStringLiteral("\"answerDelayMs\" must be an integer from 0 to 60000"));
        model.answerDelayMs = static_cast<int>(*n);
    }

    const auto descriptor = hexBytes(root.value(QStringLiteral("configurationDescriptor")).toString());
    if (!descriptor)
        return Failure::failure(QStringLiteral("\"configurationDescriptor\" must be a non-empty string of hex byte pairs"));
    model.configurationDescriptor = *descriptor;

    const SimulatedDescriptorBlock block(model.configurationDescriptor);
    if (!block.error().isEmpty())
        return Failure::failure(QStringLiteral("configurationDescriptor: ") + block.error());
    std::vector<SimulatedDescriptorBlock::Entity> entities;
    QString problem;
    int wantedInterface = -1;
    if (const QJsonValue v = root.value(QStringLiteral("videoControlInterface")); !v.isUndefined()) {
        const auto n = exactJsonInteger(v);
        if (!n || *n < 0 || *n > 255)
            return Failure::failure(QStringLiteral("\"videoControlInterface\" must be an integer from 0 to 255"));
        wantedInterface = static_cast<int>(*n);
    }
    if (!block.videoControl(model.videoControlInterface, entities, problem, wantedInterface))
        return Failure::failure(QStringLiteral("configurationDescriptor: ") + problem);
    for (const auto& entity : entities) {
        if (entity.subtype == 0x02 && entity.terminalType == 0x0201 && model.cameraTerminalID < 0)
            model.cameraTerminalID = entity.id;
        if (entity.subtype == 0x05 && model.processingUnitID < 0)
            model.processingUnitID = entity.id;
    }

    const QJsonValue format = root.value(QStringLiteral("streamFormat"));
    if (!format.isUndefined()) {
        static const std::pair<const char*, SimulatedStreamFormat> formats[] = {
            {"rgb", SimulatedStreamFormat::Rgb}, {"yuyv", SimulatedStreamFormat::Yuyv}, {"mjpeg", SimulatedStreamFormat::Mjpeg}};
        const auto known = std::find_if(std::begin(formats), std::end(formats),
                                        [&](const auto& f) { return format.toString() == QLatin1String(f.first); });
        if (known == std::end(formats))
            return Failure::failure(QStringLiteral("\"streamFormat\" must be \"rgb\", \"yuyv\" or \"mjpeg\""));
        model.streamFormat = known->second;
    }
    const QJsonValue size = root.value(QStringLiteral("streamSize"));
    if (!size.isUndefined()) {
        const QJsonArray pair = size.toArray();
        const int64_t width = pair.size() == 2 ? exactJsonInteger(pair[0]).value_or(0) : 0;
        const int64_t height = pair.size() == 2 ? exactJsonInteger(pair[1]).value_or(0) : 0;
        // YUYV packs two pixels in four bytes: the width must be even.
        if (width < 2 || width > 4096 || width % 2 || height < 1 || height > 4096)
            return Failure::failure(QStringLiteral("\"streamSize\" must be [width, height] with an even width, both 1..4096"));
        model.streamSize = QSize(int(width), int(height));
    }

    const QJsonValue controls = root.value(QStringLiteral("controls"));
    if (!controls.isArray())
        return Failure::failure(QStringLiteral("\"controls\" must be an array"));
    std::vector<SimulatedControl> parsed;
    std::vector<std::optional<ExtensionGuid>> guids;
    for (const QJsonValue& entry : controls.toArray()) {
        std::optional<ExtensionGuid> guid;
        auto control = parseControl(entry, int(parsed.size()), guid);
        if (!control)
            return Failure::failure(control.error());
        parsed.push_back(std::move(control).value());
        guids.push_back(guid);
    }
    // Extension units named by GUID: the descriptor's unit of that GUID, or a new unit written
    // into the block (the next free ID, fed by the processing unit or else the camera terminal,
    // declaring the selectors of its controls).
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        if (!guids[i])
            continue;
        auto unit = DescriptorReader::extensionUnitId(model.configurationDescriptor, *guids[i], model.videoControlInterface);
        if (!unit) {
            int nextId = 0;
            for (const auto& entity : entities)
                nextId = std::max(nextId, int(entity.id) + 1);
            if (nextId > 255 || entities.empty())
                return Failure::failure(QStringLiteral("control %1: no free unit ID for its extension unit").arg(i));
            std::vector<uint8_t> selectors;
            for (std::size_t j = i; j < parsed.size(); ++j) {
                if (guids[j] == guids[i])
                    selectors.push_back(parsed[j].selector);
            }
            const int source = model.processingUnitID >= 0 ? model.processingUnitID : model.cameraTerminalID;
            model.configurationDescriptor = SimulatedDescriptorBlock::withExtensionUnit(
                model.configurationDescriptor, model.videoControlInterface, uint8_t(nextId), *guids[i],
                uint8_t(std::max(source, 0)), selectors);
            const SimulatedDescriptorBlock grown(model.configurationDescriptor);
            uint8_t number = 0;
            if (!grown.error().isEmpty() || !grown.videoControl(number, entities, problem, model.videoControlInterface))
                return Failure::failure(QStringLiteral("control %1: its extension unit does not fit the descriptor").arg(i));
            unit = DescriptorReader::extensionUnitId(model.configurationDescriptor, *guids[i], model.videoControlInterface);
            if (!unit)
                return Failure::failure(QStringLiteral("control %1: its extension unit does not fit the descriptor").arg(i));
        }
        parsed[i].unit = *unit;
    }
    std::set<std::pair<uint8_t, uint8_t>> seen;
    int index = 0;
    for (const SimulatedControl& c : parsed) {
        ++index;
        bool onEntity = false;
        for (const auto& entity : entities)
            onEntity = onEntity || entity.id == c.unit;
        if (!onEntity)
            return Failure::failure(QStringLiteral("control %1: unit %2 is no terminal or unit of the video-control interface")
                                        .arg(index - 1)
                                        .arg(c.unit));
        if (!seen.insert({c.unit, c.selector}).second)
            return Failure::failure(QStringLiteral("control %1: unit %2 selector %3 is given twice").arg(index - 1).arg(c.unit).arg(c.selector));
        model.controls.push_back(c);
    }
    return model;
}
