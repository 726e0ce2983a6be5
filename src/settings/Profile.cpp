#include "settings/Profile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLatin1StringView>

#include <cmath>
#include <utility>

namespace {

constexpr auto kName = QLatin1StringView("name");
constexpr auto kIsDefault = QLatin1StringView("isDefault");
constexpr auto kSettings = QLatin1StringView("settings");

// Canonically equivalent spellings of a name must compare and hash alike.
QString canonicalName(const QString& name)
{
    return name.normalized(QString::NormalizationForm_C);
}

bool isFinite(const DeviceSettings& s)
{
    for (float f : {s.exposureTime, s.gain, s.brightness, s.contrast, s.saturation, s.sharpness,
                    s.whiteBalance, s.powerline, s.backlightCompensation, s.zoom, s.pan, s.tilt,
                    s.focus}) {
        if (!std::isfinite(f))
            return false;
    }
    return true;
}

} // namespace

Profile::Profile(QString name, DeviceSettings settings)
    : name(std::move(name)), isDefault(false), settings(std::move(settings))
{
}

Profile::Profile(QString name, bool isDefault, std::optional<DeviceSettings> settings)
    : name(std::move(name)), isDefault(isDefault), settings(std::move(settings))
{
}

Profile Profile::cameraDefault()
{
    return Profile(QStringLiteral("Camera Default"), true, std::nullopt);
}

bool operator==(const Profile& a, const Profile& b)
{
    return a.name == b.name || canonicalName(a.name) == canonicalName(b.name);
}

size_t qHash(const Profile& profile, size_t seed) noexcept
{
    return qHash(canonicalName(profile.name), seed);
}

QJsonObject Profile::toJson() const
{
    QJsonObject object;
    object.insert(kName, name);
    object.insert(kIsDefault, isDefault);
    if (settings)
        object.insert(kSettings, settings->toJson());
    return object;
}

std::optional<Profile> Profile::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();

    const QJsonValue name = object.value(kName);
    const QJsonValue isDefault = object.value(kIsDefault);
    if (!name.isString() || !isDefault.isBool())
        return std::nullopt;

    std::optional<DeviceSettings> settings;
    const QJsonValue settingsValue = object.value(kSettings);
    if (!settingsValue.isUndefined() && !settingsValue.isNull()) {
        settings = DeviceSettings::fromJson(settingsValue);
        if (!settings)
            return std::nullopt;
    }
    return Profile(name.toString(), isDefault.toBool(), std::move(settings));
}

std::optional<QByteArray> Profile::encodeList(const QList<Profile>& profiles)
{
    QJsonArray array;
    for (const Profile& profile : profiles) {
        // JSON has no form for NaN or infinity; writing them would store a document that
        // cannot be read back.
        if (profile.settings && !isFinite(*profile.settings))
            return std::nullopt;
        array.append(profile.toJson());
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<Profile>> Profile::decodeList(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;

    QList<Profile> profiles;
    const QJsonArray array = document.array();
    profiles.reserve(array.size());
    for (const QJsonValue& element : array) {
        auto profile = Profile::fromJson(element);
        if (!profile)
            return std::nullopt;
        profiles.append(std::move(*profile));
    }
    return profiles;
}
