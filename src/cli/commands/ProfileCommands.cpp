#include "cli/commands/ProfileCommands.h"

#include "cli/SettingCatalog.h"
#include "model/CameraProfileApplier.h"
#include "controls/ControlSet.h"
#include "model/CaptureDevice.h"
#include "platform/desktop/DefaultsStore.h"
#include "settings/CameraProfileAssignments.h"
#include "settings/ProfileManager.h"

#include <QJsonArray>

#include <optional>

namespace {

const QString kCameraDefaultName = QStringLiteral("Camera Default");
const QString kNoneName = QStringLiteral("none");
const QString kControlsMember = QStringLiteral("controls");

// "cannot write WHAT", with the store's reason (a full disk, a read-only folder) when it has one.
QString storeFailure(const QString& what)
{
    const auto reason = DefaultsStore::standard().writeFailure.get();
    return reason ? QStringLiteral("cannot write %1: %2").arg(what, *reason) : QStringLiteral("cannot write %1").arg(what);
}

// A profile as JSON, its exposure mode by name as everywhere else corvanectl shows it.
QJsonObject profileJson(const Profile& profile)
{
    QJsonObject object = profile.toJson();
    if (!profile.settings)
        return object;
    QJsonObject settings = object.value(QStringLiteral("settings")).toObject();
    const auto* mode = SettingCatalog::find(QStringLiteral("exposureMode"));
    settings[QStringLiteral("exposureMode")] = SettingCatalog::format(*mode, static_cast<double>(profile.settings->exposureMode));
    object[QStringLiteral("settings")] = settings;
    return object;
}

// A camera's record with the values of its further controls in the record's "controls" member
// (stable name to number): every storable control whose value the camera gave. The record
// keeps the member where it knows it; the settings' own members are untouched.
DeviceSettings withControls(const DeviceSettings& settings, const ControlSet& set)
{
    QJsonObject record = settings.toJson();
    QJsonObject controls = record.value(kControlsMember).toObject();
    for (const auto& control : set.controls()) {
        if (control->info().isStorable() && control->hasKnownValue && !controls.contains(control->name()))
            controls[control->name()] = static_cast<qint64>(control->value.load());
    }
    if (controls.isEmpty())
        return settings;
    record[kControlsMember] = controls;
    return DeviceSettings::fromJson(record).value_or(settings);
}

} // namespace

int ProfileCommands::list(CorvaneCtl& ctl, const CorvaneCtl::Invocation& invocation)
{
    ProfileManager profiles(DefaultsStore::standard());
    if (invocation.json) {
        QJsonArray list;
        for (const Profile& profile : profiles.profiles.get())
            list.append(profileJson(profile));
        ctl.printJson({{QStringLiteral("profiles"), list}});
        return CorvaneCtl::success;
    }
    for (const Profile& profile : profiles.profiles.get())
        ctl.out() << profile.name << '\n';
    return CorvaneCtl::success;
}

int ProfileCommands::show(CorvaneCtl& ctl, const CorvaneCtl::Invocation& invocation)
{
    const QString name = invocation.arguments.at(1);
    ProfileManager profiles(DefaultsStore::standard());
    const auto profile = profiles.profileNamed(name);
    if (!profile)
        return ctl.fail(CorvaneCtl::failure, QStringLiteral("no profile named \"%1\"").arg(name));
    if (invocation.json) {
        ctl.printJson(profileJson(*profile));
        return CorvaneCtl::success;
    }
    ctl.out() << profile->name << '\n';
    if (profile->settings) {
        const QJsonObject settings = profile->settings->toJson();
        for (const auto& setting : SettingCatalog::settings()) {
            const QJsonValue value = settings.value(QLatin1String(setting.name));
            const double number = value.isBool() ? (value.toBool() ? 1 : 0) : value.toDouble();
            // Left out when the profile is applied.
            ctl.out() << "  " << setting.name << '\t'
                      << (profile->settings->isKnown(QLatin1String(setting.name)) ? SettingCatalog::format(setting, number)
                                                                                  : QStringLiteral("unknown"))
                      << '\n';
        }
        // The further controls the profile keeps, by stable name (no camera is asked, so as
        // numbers).
        const QJsonObject controls = settings.value(kControlsMember).toObject();
        for (auto it = controls.begin(); it != controls.end(); ++it)
            ctl.out() << "  " << it.key() << '\t' << it.value().toInteger() << '\n';
    }
    return CorvaneCtl::success;
}

int ProfileCommands::save(CorvaneCtl& ctl, const CorvaneCtl::Invocation& invocation)
{
    const QString name = invocation.arguments.at(1);
    if (name.trimmed().isEmpty())
        return ctl.fail(CorvaneCtl::usage, QStringLiteral("a profile needs a name"));
    int exit = CorvaneCtl::success;
    const auto device = ctl.camera(invocation, CorvaneCtl::Needs::everyControl, exit);
    if (!device)
        return exit;
    const DeviceSettings settings = withControls(device->controller->currentSettings(), *device->controller->moreControls());
    ProfileManager profiles(DefaultsStore::standard());
    // Saving under a name that exists replaces that profile's settings: a script that saves
    // "desk" every evening keeps one "desk".
    if (const auto existing = profiles.profileNamed(name))
        profiles.updateProfile(*existing, settings);
    else
        profiles.addProfile(name, settings);
    if (!profiles.lastChangeStored())
        return ctl.fail(CorvaneCtl::failure, storeFailure(QStringLiteral("the profiles to %1").arg(DefaultsStore::standard().fileName())));
    if (invocation.json)
        ctl.printJson({{QStringLiteral("saved"), profileJson(Profile(name, settings))}, {QStringLiteral("camera"), ctl.describe(device)}});
    else
        ctl.out() << "saved " << name << " from " << device->name << '\n';
    return CorvaneCtl::success;
}

int ProfileCommands::apply(CorvaneCtl& ctl, const CorvaneCtl::Invocation& invocation)
{
    const QString name = invocation.arguments.at(1);
    ProfileManager profiles(DefaultsStore::standard());
    const auto profile = profiles.profileNamed(name);
    const bool cameraDefault = !profile && name == kCameraDefaultName;
    if (!profile && !cameraDefault)
        return ctl.fail(CorvaneCtl::failure, QStringLiteral("no profile named \"%1\"").arg(name));
    if (profile && !profile->settings)
        return ctl.fail(CorvaneCtl::failure, QStringLiteral("profile \"%1\" holds no settings").arg(name));
    int exit = CorvaneCtl::success;
    const auto device = ctl.camera(invocation, CorvaneCtl::Needs::everyControl, exit);
    if (!device)
        return exit;

    DeviceController& controller = *device->controller;
    DeviceSettings target = CameraProfileApplier::defaultSettings(controller);
    if (cameraDefault) {
        controller.resetToDefaults();
    } else {
        target = *profile->settings;
        controller.apply(target);
    }
    const QStringList refused = CameraProfileApplier::refusedSettings(
        controller, target, cameraDefault ? CameraProfileApplier::Pass::reset : CameraProfileApplier::Pass::apply);
    if (invocation.json) {
        QJsonArray refusedNames;
        for (const QString& setting : refused)
            refusedNames.append(setting);
        ctl.printJson({{QStringLiteral("applied"), name},
                   {QStringLiteral("camera"), ctl.describe(device)},
                   {QStringLiteral("refused"), refusedNames}});
    } else if (refused.isEmpty()) {
        ctl.out() << "applied " << name << " to " << device->name << '\n';
    }
    if (!refused.isEmpty())
        return ctl.fail(CorvaneCtl::failure, QStringLiteral("%1 refused %2").arg(device->name, refused.join(QStringLiteral(", "))));
    return CorvaneCtl::success;
}

int ProfileCommands::remove(CorvaneCtl& ctl, const CorvaneCtl::Invocation& invocation)
{
    const QString name = invocation.arguments.at(1);
    ProfileManager profiles(DefaultsStore::standard());
    const auto profile = profiles.profileNamed(name);
    if (!profile)
        return ctl.fail(CorvaneCtl::failure, QStringLiteral("no profile named \"%1\"").arg(name));
    profiles.deleteProfile(*profile);
    if (!profiles.lastChangeStored())
        return ctl.fail(CorvaneCtl::failure, storeFailure(QStringLiteral("the profiles to %1").arg(DefaultsStore::standard().fileName())));
    if (invocation.json)
        ctl.printJson({{QStringLiteral("deleted"), name}});
    else
        ctl.out() << "deleted " << name << '\n';
    return CorvaneCtl::success;
}

int ProfileCommands::setDefault(CorvaneCtl& ctl, const CorvaneCtl::Invocation& invocation)
{
    if (invocation.camera.isEmpty())
        return ctl.fail(CorvaneCtl::usage, QStringLiteral("profile default needs -c CAMERA"));
    ProfileManager profiles(DefaultsStore::standard());
    CameraProfileAssignments assignments(DefaultsStore::standard());

    std::optional<CameraProfileChoice> wanted;
    if (invocation.arguments.size() == 2) {
        const QString name = invocation.arguments.at(1);
        if (name == kNoneName)
            wanted = CameraProfileChoice::none();
        else if (profiles.profileNamed(name))
            wanted = CameraProfileChoice::profile(profiles.profileNamed(name)->name);
        else if (name == kCameraDefaultName)
            wanted = CameraProfileChoice::cameraDefault();
        else
            return ctl.fail(CorvaneCtl::failure, QStringLiteral("no profile named \"%1\"").arg(name));
    }
    int exit = CorvaneCtl::success;
    const auto device = ctl.camera(invocation, CorvaneCtl::Needs::camera, exit);
    if (!device)
        return exit;
    const QString uniqueID = device->avDevice->uniqueID;
    if (wanted && !assignments.setChoice(uniqueID, *wanted))
        return ctl.fail(CorvaneCtl::failure, storeFailure(DefaultsStore::standard().fileName()));

    const CameraProfileChoice choice = assignments.effectiveChoice(uniqueID, profiles);
    const QString shown = choice.kind == CameraProfileChoice::Kind::none ? kNoneName
        : choice.kind == CameraProfileChoice::Kind::cameraDefault   ? kCameraDefaultName
                                                                    : choice.profileName;
    if (invocation.json) {
        QJsonObject object{{QStringLiteral("camera"), ctl.describe(device)},
                           {QStringLiteral("kind"), choice.kind == CameraProfileChoice::Kind::none ? QStringLiteral("none")
                                                    : choice.kind == CameraProfileChoice::Kind::cameraDefault
                                                        ? QStringLiteral("cameraDefault")
                                                        : QStringLiteral("profile")}};
        object[QStringLiteral("profile")] =
            choice.kind == CameraProfileChoice::Kind::profile ? QJsonValue(choice.profileName) : QJsonValue::Null;
        ctl.printJson(object);
    } else {
        ctl.out() << device->name << '\t' << shown << '\n';
    }
    return CorvaneCtl::success;
}
