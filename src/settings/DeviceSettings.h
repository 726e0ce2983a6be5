#pragma once

#include <QJsonObject>
#include <QJsonValue>

#include <cstdint>
#include <optional>

// One camera's user-facing settings at one moment, as a profile stores them. Every field is
// required: the record is an aggregate without defaults, so it can only be made with all
// sixteen values given. It has no equality on purpose; profiles are identified by name.
//
// pan holds the first value of the camera's PanTilt (Absolute) control and tilt the second
// one; the camera reports them in that order.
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

    // The JSON object with all sixteen members.
    QJsonObject toJson() const;
    // All sixteen members must be present with their JSON types; other members are ignored.
    // No value is range-checked. Gives nothing when any rule is broken.
    static std::optional<DeviceSettings> fromJson(const QJsonValue& value);
};
