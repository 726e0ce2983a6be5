#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// One camera's user-facing settings at one moment, as a profile stores them. Every field is
// required: the record is an aggregate without defaults, so it can only be made with all
// sixteen values given. It has no equality on purpose; profiles are identified by name.
//
// pan holds the first value of the camera's PanTilt (Absolute) control and tilt the second
// one; the camera reports them in that order.
//
// A value the camera never gave (its read failed) is not a setting the user saw: such members are
// named in `unknown` and applying the record leaves those controls as they are. Their fields still
// hold a number (the camera's default), so that a reader that does not know `unknown` finds the
// complete record it expects.
struct DeviceSettings {
    int64_t exposureMode; // the UVC auto-exposure bitmap number: 1, 2, 4 or 8
    float exposureTime;
    float gain;
    float brightness;
    float contrast;
    float saturation;
    float sharpness;
    bool whiteBalanceAuto;
    float whiteBalance;
    float powerline;
    float backlightCompensation;
    float zoom;
    float pan;
    float tilt;
    bool focusAuto;
    float focus;
    // Members (by their stored names) whose value is not known; empty in the usual case.
    QStringList unknown = {};
    // The camera's further controls (beyond these sixteen) by stable name: only values the
    // camera gave or took, of controls a profile keeps. Empty for a camera without any, and in a
    // record written before such controls were kept.
    QMap<QString, int64_t> controls = {};

    bool isKnown(QLatin1StringView member) const { return !unknown.contains(member); }
    bool isKnown(const QString& member) const { return !unknown.contains(member); }

    // The sixteen member names of the stored form, in field order.
    static const QStringList& memberNames();

    // The JSON object with all sixteen members, "unknown" (an array of member names) when any
    // value is unknown, and "controls" (an object from stable name to integer) when any further
    // control is kept; both are left out otherwise, so such a record is stored as it always was.
    QJsonObject toJson() const;
    // All sixteen members must be present with their JSON types; "unknown", when present, is an
    // array whose entries other than member names are ignored; "controls", when present, is an
    // object whose entries other than integers are ignored (a reader that predates it ignores
    // the whole member); other members are ignored.
    // No value is range-checked. Gives nothing when any rule is broken.
    static std::optional<DeviceSettings> fromJson(const QJsonValue& value);
};
