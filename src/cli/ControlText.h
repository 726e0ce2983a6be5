#pragma once

#include "controls/ControlInfo.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class CameraControl;
class ControlSet;

// How the command line writes and reads a further control (one of a camera's ControlSet, beside
// the fifteen settings SettingCatalog names): its type, flags and value as text and as JSON.
//
// A menu value is shown by its entry's name and taken by that name (letter case ignored), by the
// name's word form ("full-range" for "Full Range": lowercase, every run of other characters one
// '-', which is what the shell completion offers) or by the entry's number. A switch is on/off
// (true/false, 1/0 taken too); a number is decimal, a bitmask also 0x-hex.
class ControlText {
public:
    // The controls the command line offers: the set's, less those never usable on the camera
    // (disabled) and any that bears a setting's name (the setting answers to that name).
    static std::vector<std::shared_ptr<CameraControl>> offered(const ControlSet& controls);
    // The offered control of that name, or null.
    static std::shared_ptr<CameraControl> find(const ControlSet& controls, const QString& name);

    // "integer", "boolean", "menu", "integer-menu", "button", "bitmask", "integer64", "string",
    // "relative".
    static QString typeName(ControlType type);
    // The flags --json names ("read-only", "write-only", "inactive", "grabbed", "volatile"), in
    // that order; disabled controls are never shown, so that flag has no name.
    static QStringList flagNames(uint32_t flags);
    static QString menuWord(const QString& entryName);

    // The control as `corvanectl controls --json` lists it, from its caches: name, label, group,
    // type, minimum, maximum, step, default (when known), value (when known; text for a string
    // control), flags, menu (menus only), lockedBy (when some mode holds it).
    static QJsonObject toJson(const CameraControl& control);

    // The value as the user writes it: a menu entry's name, on/off, a number. "unknown" for a
    // value the camera never gave, "-" for a control without one (a button).
    static QString format(const ControlInfo& info, int64_t value);
    static QString value(const CameraControl& control);
    // What the control takes, for a listing: "-18000..18000 step 100", "0 Full Range, 1 Macro",
    // "on/off", "speed 1..7", "-".
    static QString range(const ControlInfo& info);
    // The flags as a listing shows them ("read-only, inactive (held by hueAuto)"), "-" for none.
    static QString flagText(const CameraControl& control);

    // The value `text` names for this control, or nothing (then `expected` says what it takes).
    // Checks the form only; the range is the caller's (see outsideRange).
    static std::optional<int64_t> parse(const ControlInfo& info, const QString& text, QString* expected = nullptr);
    // Why `value` is outside what the control takes ("outside ... range -40..40"), or empty.
    static QString outsideRange(const ControlInfo& info, int64_t value);
};
