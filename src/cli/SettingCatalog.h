#pragma once

#include "UVC/UVCBitmapControl.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

class DeviceController;

// The settings the command line reads and writes, named as the profile record's members
// (exposureMode, exposureTime, ... pan, tilt, focusAuto, focus) and listed in the controller's
// order, which puts each automatic mode ahead of the values it governs.
//
// Every value travels as a double: a number as itself, a switch as 0 or 1, the exposure mode as
// its UVC bitmap number (1, 2, 4, 8). Mode values are written and read by name.
class SettingCatalog {
public:
    enum class Kind { number, toggle, mode };

    struct Setting {
        const char* name;
        Kind kind;
    };

    // One setting of one camera as it stands.
    struct State {
        double value = 0;
        double minimum = 0;
        double maximum = 0;
        double step = 0;
        double defaultValue = 0;
        bool offered = false;
        // Whether the camera gave the value (or took it from us); an offered control whose read
        // failed has a value that means nothing.
        bool known = false;
        // The automatic setting that holds this value fixed right now ("exposureMode",
        // "whiteBalanceAuto", "focusAuto"), or empty.
        QString lockedBy;
    };

    static const QList<Setting>& settings();
    static const Setting* find(const QString& name);
    static QStringList names();

    static State state(const Setting& setting, const DeviceController& controller);

    // The text of a value as the user writes it (a mode by name, a switch as on/off, a whole
    // number without a fraction), and back. Parsing checks the kind only, not the camera's range.
    static QString format(const Setting& setting, double value);
    static std::optional<double> parse(const Setting& setting, const QString& text);
    // The value as --json gives it: a mode by name, a switch as true/false, a number as itself.
    static QJsonValue toJson(const Setting& setting, double value);

    // The automatic setting that would hold `setting` fixed when the modes were as given
    // (mode as its bitmap number, switches as 0/1), or empty.
    static QString lockingSetting(const Setting& setting, double exposureMode, double whiteBalanceAuto, double focusAuto);

    // Sends the value through the controller's property (one request; pan and tilt each their
    // half of the pan/tilt control).
    static void send(const Setting& setting, DeviceController& controller, double value);

    static QString modeName(BitmapValue mode);
    static std::optional<BitmapValue> modeNamed(const QString& name);
};
