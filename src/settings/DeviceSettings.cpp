#include "settings/DeviceSettings.h"

#include <QCborValue>
#include <QJsonArray>
#include <QLatin1StringView>

#include <cmath>
#include <limits>

namespace {

// Member names of the stored form, in field order.
constexpr auto kExposureMode = QLatin1StringView("exposureMode");
constexpr auto kExposureTime = QLatin1StringView("exposureTime");
constexpr auto kGain = QLatin1StringView("gain");
constexpr auto kBrightness = QLatin1StringView("brightness");
constexpr auto kContrast = QLatin1StringView("contrast");
constexpr auto kSaturation = QLatin1StringView("saturation");
constexpr auto kSharpness = QLatin1StringView("sharpness");
constexpr auto kWhiteBalanceAuto = QLatin1StringView("whiteBalanceAuto");
constexpr auto kWhiteBalance = QLatin1StringView("whiteBalance");
constexpr auto kPowerline = QLatin1StringView("powerline");
constexpr auto kBacklightCompensation = QLatin1StringView("backlightCompensation");
constexpr auto kZoom = QLatin1StringView("zoom");
constexpr auto kPan = QLatin1StringView("pan");
constexpr auto kTilt = QLatin1StringView("tilt");
constexpr auto kFocusAuto = QLatin1StringView("focusAuto");
constexpr auto kFocus = QLatin1StringView("focus");
constexpr auto kUnknown = QLatin1StringView("unknown");
constexpr auto kControls = QLatin1StringView("controls");

// Bounds of the 64-bit range as doubles: -2^63 is exact, 2^63 is the first value beyond it.
constexpr double kInt64Lowest = -9223372036854775808.0;
constexpr double kInt64End = 9223372036854775808.0;

// The JSON reader keeps an integer literal that fits 64 bits as an exact integer (also beyond
// 2^53, where a double could no longer tell neighbours apart), and turns a whole number written
// as 3.0 or 1e2 into that integer. Whatever is left as a double is either fractional or outside
// the 64-bit range; both are refused. A literal with a fraction part or exponent beyond 2^53
// is read as the nearest double before we see it, as with any JSON number reader.
std::optional<int64_t> readInt64(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const QCborValue cbor = QCborValue::fromJsonValue(value);
    if (cbor.isInteger())
        return cbor.toInteger();
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d || d < kInt64Lowest || d >= kInt64End)
        return std::nullopt;
    return static_cast<int64_t>(d);
}

// Any number, read to single precision. A number beyond the single-precision range has no
// Float value (converting it would be undefined), so it is refused rather than made infinite.
std::optional<float> readFloat(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
        return std::nullopt;
    return static_cast<float>(d);
}

std::optional<bool> readBool(const QJsonValue& value)
{
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

} // namespace

const QStringList& DeviceSettings::memberNames()
{
    static const QStringList names{kExposureMode, kExposureTime, kGain, kBrightness, kContrast, kSaturation,
                                   kSharpness, kWhiteBalanceAuto, kWhiteBalance, kPowerline,
                                   kBacklightCompensation, kZoom, kPan, kTilt, kFocusAuto, kFocus};
    return names;
}

QJsonObject DeviceSettings::toJson() const
{
    QJsonObject object;
    object.insert(kExposureMode, static_cast<qint64>(exposureMode));
    object.insert(kExposureTime, static_cast<double>(exposureTime));
    object.insert(kGain, static_cast<double>(gain));
    object.insert(kBrightness, static_cast<double>(brightness));
    object.insert(kContrast, static_cast<double>(contrast));
    object.insert(kSaturation, static_cast<double>(saturation));
    object.insert(kSharpness, static_cast<double>(sharpness));
    object.insert(kWhiteBalanceAuto, whiteBalanceAuto);
    object.insert(kWhiteBalance, static_cast<double>(whiteBalance));
    object.insert(kPowerline, static_cast<double>(powerline));
    object.insert(kBacklightCompensation, static_cast<double>(backlightCompensation));
    object.insert(kZoom, static_cast<double>(zoom));
    object.insert(kPan, static_cast<double>(pan));
    object.insert(kTilt, static_cast<double>(tilt));
    object.insert(kFocusAuto, focusAuto);
    object.insert(kFocus, static_cast<double>(focus));
    if (!unknown.isEmpty())
        object.insert(kUnknown, QJsonArray::fromStringList(unknown));
    if (!controls.isEmpty()) {
        QJsonObject values;
        for (auto it = controls.constBegin(); it != controls.constEnd(); ++it)
            values.insert(it.key(), static_cast<qint64>(it.value()));
        object.insert(kControls, values);
    }
    return object;
}

std::optional<DeviceSettings> DeviceSettings::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();

    // A missing member reads as an undefined value, which none of the readers accepts.
    const auto exposureMode = readInt64(object.value(kExposureMode));
    const auto exposureTime = readFloat(object.value(kExposureTime));
    const auto gain = readFloat(object.value(kGain));
    const auto brightness = readFloat(object.value(kBrightness));
    const auto contrast = readFloat(object.value(kContrast));
    const auto saturation = readFloat(object.value(kSaturation));
    const auto sharpness = readFloat(object.value(kSharpness));
    const auto whiteBalanceAuto = readBool(object.value(kWhiteBalanceAuto));
    const auto whiteBalance = readFloat(object.value(kWhiteBalance));
    const auto powerline = readFloat(object.value(kPowerline));
    const auto backlightCompensation = readFloat(object.value(kBacklightCompensation));
    const auto zoom = readFloat(object.value(kZoom));
    const auto pan = readFloat(object.value(kPan));
    const auto tilt = readFloat(object.value(kTilt));
    const auto focusAuto = readBool(object.value(kFocusAuto));
    const auto focus = readFloat(object.value(kFocus));

    if (!exposureMode || !exposureTime || !gain || !brightness || !contrast || !saturation
        || !sharpness || !whiteBalanceAuto || !whiteBalance || !powerline || !backlightCompensation
        || !zoom || !pan || !tilt || !focusAuto || !focus)
        return std::nullopt;

    // Kept in field order and once each, so that the record reads back as it was written.
    QStringList unknown;
    const QJsonArray listed = object.value(kUnknown).toArray();
    for (const QString& name : memberNames()) {
        if (listed.contains(QJsonValue(name)))
            unknown << name;
    }

    // One entry a later writer stored in another form costs that entry, not the profile.
    QMap<QString, int64_t> controls;
    const QJsonObject stored = object.value(kControls).toObject();
    for (auto it = stored.constBegin(); it != stored.constEnd(); ++it) {
        if (const auto number = readInt64(it.value()); number && !it.key().isEmpty())
            controls.insert(it.key(), *number);
    }

    return DeviceSettings{*exposureMode, *exposureTime, *gain, *brightness, *contrast,
                          *saturation, *sharpness, *whiteBalanceAuto, *whiteBalance,
                          *powerline, *backlightCompensation, *zoom, *pan, *tilt,
                          *focusAuto, *focus, unknown, controls};
}
