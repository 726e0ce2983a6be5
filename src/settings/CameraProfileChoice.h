#pragma once

#include <QString>

#include <optional>

// What a camera gets when it appears or the system wakes: nothing ("None"), every setting back to
// the camera's own default ("Camera Default"), or a saved profile by name.
//
// Stored as text: "default" for the camera's default, "profile:" followed by the name for a saved
// profile (any name, also "default" or one holding a colon). None is stored as no value at all.
struct CameraProfileChoice {
    enum class Kind { none, cameraDefault, profile };

    Kind kind = Kind::none;
    QString profileName; // only for Kind::profile

    static CameraProfileChoice none() { return {}; }
    static CameraProfileChoice cameraDefault() { return {Kind::cameraDefault, {}}; }
    static CameraProfileChoice profile(const QString& name) { return {Kind::profile, name}; }

    bool isNone() const { return kind == Kind::none; }

    // Nothing for None.
    std::optional<QString> toStored() const;
    // Text of neither form reads as None.
    static CameraProfileChoice fromStored(const std::optional<QString>& text);

    friend bool operator==(const CameraProfileChoice&, const CameraProfileChoice&) = default;
};
