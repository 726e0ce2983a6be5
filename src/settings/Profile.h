#pragma once

#include "settings/DeviceSettings.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>

// A named, optional settings record. A profile is identified by its name alone: a copy holding
// older settings still finds the stored profile of that name. Names that are canonically
// equivalent Unicode (a precomposed "é" and "e" + combining acute) name the same profile.
struct Profile {
    QString name;
    bool isDefault = false;
    std::optional<DeviceSettings> settings;

    // A user profile: not the camera default, settings present.
    Profile(QString name, DeviceSettings settings);
    // The built-in "Camera Default" profile: isDefault, no settings.
    static Profile cameraDefault();

    friend bool operator==(const Profile& a, const Profile& b);

    // "name" and "isDefault" always; "settings" only when present.
    QJsonObject toJson() const;
    // "name" (string) and "isDefault" (true/false) are required; "settings" missing or null
    // gives none, any other value must be a complete settings object.
    static std::optional<Profile> fromJson(const QJsonValue& value);

    // A whole list as the UTF-8 JSON text of an array, compact. Fails (nothing) when a value
    // has no JSON form: a setting that is not a finite number.
    static std::optional<QByteArray> encodeList(const QList<Profile>& profiles);
    // All or nothing: one bad element fails the whole list.
    static std::optional<QList<Profile>> decodeList(const QByteArray& json);

private:
    Profile(QString name, bool isDefault, std::optional<DeviceSettings> settings);
};

size_t qHash(const Profile& profile, size_t seed = 0) noexcept;

template <>
struct std::hash<Profile> {
    size_t operator()(const Profile& profile) const noexcept { return qHash(profile); }
};
