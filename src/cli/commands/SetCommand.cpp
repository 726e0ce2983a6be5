#include "cli/commands/SetCommand.h"

#include "cli/SettingCatalog.h"
#include "model/CaptureDevice.h"

#include <QJsonArray>

#include <map>

int SetCommand::run(CorvaneCtl& ctl, const CorvaneCtl::Invocation& invocation)
{
    if (invocation.arguments.isEmpty())
        return ctl.fail(CorvaneCtl::usage, QStringLiteral("set needs SETTING=VALUE"));
    // By the catalog's position, which is the controller's order.
    std::map<qsizetype, std::pair<const SettingCatalog::Setting*, double>> assignments;
    QList<qsizetype> typed;
    for (const QString& argument : invocation.arguments) {
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        if (equals <= 0)
            return ctl.fail(CorvaneCtl::usage, QStringLiteral("%1 is not SETTING=VALUE").arg(argument));
        const QString name = argument.left(equals);
        const auto* setting = SettingCatalog::find(name);
        if (!setting)
            return ctl.fail(CorvaneCtl::usage, QStringLiteral("unknown setting %1").arg(name));
        const auto value = SettingCatalog::parse(*setting, argument.mid(equals + 1));
        if (!value) {
            const char* kind = setting->kind == SettingCatalog::Kind::mode
                ? "manual, auto, shutterPriority or aperturePriority"
                : setting->kind == SettingCatalog::Kind::toggle ? "on or off" : "a whole number";
            return ctl.fail(CorvaneCtl::usage, QStringLiteral("%1 takes %2, not \"%3\"").arg(name, QLatin1String(kind), argument.mid(equals + 1)));
        }
        const qsizetype position = setting - SettingCatalog::settings().constData();
        if (assignments.count(position))
            return ctl.fail(CorvaneCtl::usage, QStringLiteral("%1 is given twice").arg(name));
        assignments[position] = {setting, *value};
        typed << position;
    }

    int exit = CorvaneCtl::success;
    const auto device = ctl.camera(invocation, true, exit);
    if (!device)
        return exit;
    DeviceController& controller = *device->controller;

    // The modes as they will be once the command's own mode changes have been sent, which come
    // first: a value is held fixed only if its mode is still automatic then.
    auto modeAfter = [&](const char* name) {
        const auto* setting = SettingCatalog::find(QString::fromLatin1(name));
        for (const auto& [position, assignment] : assignments) {
            if (assignment.first == setting)
                return assignment.second;
        }
        return SettingCatalog::state(*setting, controller).value;
    };
    const double exposureMode = modeAfter("exposureMode");
    const double whiteBalanceAuto = modeAfter("whiteBalanceAuto");
    const double focusAuto = modeAfter("focusAuto");

    for (const auto& [position, assignment] : assignments) {
        const auto& [setting, value] = assignment;
        const auto state = SettingCatalog::state(*setting, controller);
        if (!state.offered)
            return ctl.fail(CorvaneCtl::failure, QStringLiteral("%1 does not offer %2").arg(device->name, QLatin1String(setting->name)));
        if (setting->kind == SettingCatalog::Kind::number && (value < state.minimum || value > state.maximum))
            return ctl.fail(CorvaneCtl::usage, QStringLiteral("%1=%2 is outside %3's range %4..%5")
                                   .arg(QLatin1String(setting->name), SettingCatalog::format(*setting, value), device->name)
                                   .arg(state.minimum)
                                   .arg(state.maximum));
        const QString lock = SettingCatalog::lockingSetting(*setting, exposureMode, whiteBalanceAuto, focusAuto);
        if (!lock.isEmpty())
            return ctl.fail(CorvaneCtl::failure, QStringLiteral("%1 is held by %2; change %2 first (in the same command)")
                                     .arg(QLatin1String(setting->name), lock));
    }

    for (const auto& [position, assignment] : assignments)
        SettingCatalog::send(*assignment.first, controller, assignment.second);

    // Answered in the order typed, whatever order the camera needed them in.
    QJsonArray accepted;
    QStringList refused;
    for (const qsizetype position : typed) {
        const auto& [setting, value] = assignments.at(position);
        const auto state = SettingCatalog::state(*setting, controller);
        if (!state.known || state.value != value) {
            refused << QString::fromLatin1(setting->name);
            continue;
        }
        accepted.append(QJsonObject{{QStringLiteral("name"), QString::fromLatin1(setting->name)},
                                    {QStringLiteral("value"), SettingCatalog::toJson(*setting, state.value)}});
        if (!invocation.json)
            ctl.out() << setting->name << '=' << SettingCatalog::format(*setting, state.value) << '\n';
    }
    if (invocation.json) {
        QJsonArray refusedNames;
        for (const QString& name : refused)
            refusedNames.append(name);
        ctl.printJson({{QStringLiteral("camera"), ctl.describe(device)},
                   {QStringLiteral("accepted"), accepted},
                   {QStringLiteral("refused"), refusedNames}});
    }
    if (!refused.isEmpty())
        return ctl.fail(CorvaneCtl::failure, QStringLiteral("%1 refused %2").arg(device->name, refused.join(QStringLiteral(", "))));
    return CorvaneCtl::success;
}
