#include "cli/commands/GetCommand.h"

#include "cli/SettingCatalog.h"
#include "model/CaptureDevice.h"

#include <QJsonArray>

int GetCommand::run(CorvaneCtl& ctl, const CorvaneCtl::Invocation& invocation)
{
    QList<const SettingCatalog::Setting*> wanted;
    for (const QString& name : invocation.arguments) {
        const auto* setting = SettingCatalog::find(name);
        if (!setting)
            return ctl.fail(CorvaneCtl::usage, QStringLiteral("unknown setting %1").arg(name));
        wanted << setting;
    }
    if (wanted.isEmpty()) {
        for (const auto& setting : SettingCatalog::settings())
            wanted << &setting;
    }
    int exit = CorvaneCtl::success;
    const auto device = ctl.camera(invocation, true, exit);
    if (!device)
        return exit;

    QJsonArray settings;
    for (const auto* setting : wanted) {
        const auto state = SettingCatalog::state(*setting, *device->controller);
        if (invocation.json) {
            QJsonObject entry{{QStringLiteral("name"), QString::fromLatin1(setting->name)},
                              {QStringLiteral("value"), state.known || !state.offered ? SettingCatalog::toJson(*setting, state.value)
                                                                                      : QJsonValue(QJsonValue::Null)},
                              {QStringLiteral("default"), SettingCatalog::toJson(*setting, state.defaultValue)},
                              {QStringLiteral("offered"), state.offered},
                              {QStringLiteral("locked"), !state.lockedBy.isEmpty()}};
            if (setting->kind == SettingCatalog::Kind::number) {
                entry[QStringLiteral("minimum")] = state.minimum;
                entry[QStringLiteral("maximum")] = state.maximum;
                entry[QStringLiteral("step")] = state.step;
            }
            if (!state.lockedBy.isEmpty())
                entry[QStringLiteral("lockedBy")] = state.lockedBy;
            settings.append(entry);
            continue;
        }
        ctl.out() << setting->name << '\t'
                  << (state.known || !state.offered ? SettingCatalog::format(*setting, state.value) : QStringLiteral("unknown"));
        if (setting->kind == SettingCatalog::Kind::number)
            ctl.out() << "\trange " << state.minimum << ".." << state.maximum << " step " << state.step;
        ctl.out() << "\tdefault " << SettingCatalog::format(*setting, state.defaultValue);
        if (!state.offered)
            ctl.out() << "\tnot offered";
        else if (!state.lockedBy.isEmpty())
            ctl.out() << "\tlocked by " << state.lockedBy;
        ctl.out() << '\n';
    }
    if (invocation.json)
        ctl.printJson({{QStringLiteral("camera"), ctl.describe(device)}, {QStringLiteral("settings"), settings}});
    return CorvaneCtl::success;
}
