#include "cli/SettingCatalog.h"

#include "model/DeviceController.h"
#include "model/FloatConversion.h"

#include <cmath>

namespace {

using Kind = SettingCatalog::Kind;

const QList<SettingCatalog::Setting> kSettings{
    {"exposureMode", Kind::mode},
    {"exposureTime", Kind::number},
    {"gain", Kind::number},
    {"brightness", Kind::number},
    {"contrast", Kind::number},
    {"saturation", Kind::number},
    {"sharpness", Kind::number},
    {"whiteBalanceAuto", Kind::toggle},
    {"whiteBalance", Kind::number},
    {"powerline", Kind::number},
    {"backlightCompensation", Kind::number},
    {"zoom", Kind::number},
    {"pan", Kind::number},
    {"tilt", Kind::number},
    {"focusAuto", Kind::toggle},
    {"focus", Kind::number},
};

bool is(const SettingCatalog::Setting& setting, const char* name)
{
    return qstrcmp(setting.name, name) == 0;
}

NumberCaptureDeviceProperty* numberProperty(const SettingCatalog::Setting& s, const DeviceController& c)
{
    if (is(s, "exposureTime")) return c.exposureTime.get().get();
    if (is(s, "gain")) return c.gain.get().get();
    if (is(s, "brightness")) return c.brightness.get().get();
    if (is(s, "contrast")) return c.contrast.get().get();
    if (is(s, "saturation")) return c.saturation.get().get();
    if (is(s, "sharpness")) return c.sharpness.get().get();
    if (is(s, "whiteBalance")) return c.whiteBalance.get().get();
    if (is(s, "powerline")) return c.powerLineFrequency.get().get();
    if (is(s, "backlightCompensation")) return c.backlightCompensation.get().get();
    if (is(s, "zoom")) return c.zoomAbsolute.get().get();
    if (is(s, "focus")) return c.focusAbsolute.get().get();
    return nullptr;
}

const BoolCaptureDeviceProperty* toggleProperty(const SettingCatalog::Setting& s, const DeviceController& c)
{
    return is(s, "whiteBalanceAuto") ? c.whiteBalanceAuto.get().get() : c.focusAuto.get().get();
}

// The exposure time is the camera's to choose in auto and aperture-priority modes (UVC 1.5,
// 4.2.2.1.4).
bool exposureModeLocksTime(double mode)
{
    return mode == static_cast<double>(rawValue(BitmapValue::autoMode))
        || mode == static_cast<double>(rawValue(BitmapValue::aperturePriority));
}

} // namespace

const QList<SettingCatalog::Setting>& SettingCatalog::settings()
{
    return kSettings;
}

const SettingCatalog::Setting* SettingCatalog::find(const QString& name)
{
    for (const Setting& setting : kSettings) {
        if (name == QLatin1String(setting.name))
            return &setting;
    }
    return nullptr;
}

QStringList SettingCatalog::names()
{
    QStringList list;
    for (const Setting& setting : kSettings)
        list << QString::fromLatin1(setting.name);
    return list;
}

QString SettingCatalog::modeName(BitmapValue mode)
{
    switch (mode) {
    case BitmapValue::manual:
        return QStringLiteral("manual");
    case BitmapValue::autoMode:
        return QStringLiteral("auto");
    case BitmapValue::shutterPriority:
        return QStringLiteral("shutterPriority");
    case BitmapValue::aperturePriority:
        return QStringLiteral("aperturePriority");
    }
    return {};
}

std::optional<BitmapValue> SettingCatalog::modeNamed(const QString& name)
{
    for (BitmapValue mode : {BitmapValue::manual, BitmapValue::autoMode, BitmapValue::shutterPriority,
                             BitmapValue::aperturePriority}) {
        if (name == modeName(mode))
            return mode;
    }
    return std::nullopt;
}

SettingCatalog::State SettingCatalog::state(const Setting& setting, const DeviceController& c)
{
    State state;
    const double exposureMode = static_cast<double>(rawValue(c.exposureMode.get()->value()));
    const double whiteBalanceAuto = c.whiteBalanceAuto.get()->value() ? 1 : 0;
    const double focusAuto = c.focusAuto.get()->value() ? 1 : 0;

    switch (setting.kind) {
    case Kind::mode: {
        const auto& mode = c.exposureMode.get();
        state.value = exposureMode;
        state.defaultValue = static_cast<double>(rawValue(mode->control->defaultValue));
        state.offered = mode->isCapable;
        state.known = mode->control->hasKnownValue;
        break;
    }
    case Kind::toggle: {
        const auto* toggle = toggleProperty(setting, c);
        state.value = toggle->value() ? 1 : 0;
        state.maximum = 1;
        state.step = 1;
        state.defaultValue = toggle->control->defaultValue ? 1 : 0;
        state.offered = toggle->isCapable;
        state.known = toggle->control->hasKnownValue;
        break;
    }
    case Kind::number:
        if (is(setting, "pan") || is(setting, "tilt")) {
            const auto& panTilt = c.panTiltAbsolute.get();
            const bool first = is(setting, "pan");
            state.value = first ? panTilt->value1() : panTilt->value2();
            state.minimum = first ? panTilt->minimum1 : panTilt->minimum2;
            state.maximum = first ? panTilt->maximum1 : panTilt->maximum2;
            state.step = first ? panTilt->resolution1 : panTilt->resolution2;
            state.defaultValue =
                FloatConversion::toFloat(first ? panTilt->control->defaultValue1 : panTilt->control->defaultValue2);
            state.offered = panTilt->isCapable;
            state.known = panTilt->control->hasKnownValue;
        } else {
            const auto* number = numberProperty(setting, c);
            state.value = number->value();
            state.minimum = number->minimum;
            state.maximum = number->maximum;
            state.step = number->resolution;
            state.defaultValue = FloatConversion::toFloat(number->control->defaultValue);
            state.offered = number->isCapable;
            state.known = number->control->hasKnownValue;
        }
        break;
    }
    if (state.offered)
        state.lockedBy = lockingSetting(setting, exposureMode, whiteBalanceAuto, focusAuto);
    return state;
}

QString SettingCatalog::lockingSetting(const Setting& setting, double exposureMode, double whiteBalanceAuto,
                                       double focusAuto)
{
    if (is(setting, "exposureTime") && exposureModeLocksTime(exposureMode))
        return QStringLiteral("exposureMode");
    if (is(setting, "whiteBalance") && whiteBalanceAuto != 0)
        return QStringLiteral("whiteBalanceAuto");
    if (is(setting, "focus") && focusAuto != 0)
        return QStringLiteral("focusAuto");
    return {};
}

QString SettingCatalog::format(const Setting& setting, double value)
{
    switch (setting.kind) {
    case Kind::mode: {
        const auto mode = fromRawValue<BitmapValue>(static_cast<int64_t>(value));
        return mode ? modeName(*mode) : QString::number(value);
    }
    case Kind::toggle:
        return value != 0 ? QStringLiteral("on") : QStringLiteral("off");
    case Kind::number:
        break;
    }
    return QString::number(value, 'g', 10);
}

std::optional<double> SettingCatalog::parse(const Setting& setting, const QString& text)
{
    switch (setting.kind) {
    case Kind::mode:
        if (const auto mode = modeNamed(text))
            return static_cast<double>(rawValue(*mode));
        return std::nullopt;
    case Kind::toggle: {
        const QString word = text.toLower();
        if (word == QLatin1String("on") || word == QLatin1String("true") || word == QLatin1String("1"))
            return 1.0;
        if (word == QLatin1String("off") || word == QLatin1String("false") || word == QLatin1String("0"))
            return 0.0;
        return std::nullopt;
    }
    case Kind::number:
        break;
    }
    // The camera takes whole numbers; a fraction would be cut off silently, so it is refused.
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok || !std::isfinite(number) || number != std::trunc(number))
        return std::nullopt;
    return number;
}

void SettingCatalog::send(const Setting& setting, DeviceController& c, double value)
{
    const auto f = static_cast<float>(value);
    if (setting.kind == Kind::mode) {
        c.exposureMode.get()->setValue(static_cast<BitmapValue>(static_cast<int64_t>(value)));
    } else if (is(setting, "whiteBalanceAuto")) {
        c.whiteBalanceAuto.get()->setValue(value != 0);
    } else if (is(setting, "focusAuto")) {
        c.focusAuto.get()->setValue(value != 0);
    } else if (is(setting, "pan")) {
        c.panTiltAbsolute.get()->setValue1(f);
    } else if (is(setting, "tilt")) {
        c.panTiltAbsolute.get()->setValue2(f);
    } else {
        numberProperty(setting, c)->setValue(f);
    }
}

QJsonValue SettingCatalog::toJson(const Setting& setting, double value)
{
    switch (setting.kind) {
    case Kind::mode:
        return format(setting, value);
    case Kind::toggle:
        return value != 0;
    case Kind::number:
        break;
    }
    return value;
}
