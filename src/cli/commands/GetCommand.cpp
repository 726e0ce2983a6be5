#include "cli/commands/GetCommand.h"

#include "cli/ControlText.h"
#include "cli/SettingCatalog.h"
#include "controls/ControlSet.h"
#include "model/CaptureDevice.h"

#include <QJsonArray>

#include <algorithm>

int GetCommand::run(CorvaneCtl& ctl, const CorvaneCtl::Invocation& invocation)
{
    // Each name is a setting or, once the camera is open, one of its further controls; answered
    // in the order given.
    struct Wanted {
        const SettingCatalog::Setting* setting = nullptr;
        std::shared_ptr<CameraControl> control;
    };
    QList<Wanted> wanted;
    for (const QString& name : invocation.arguments)
        wanted.append({SettingCatalog::find(name), nullptr});
    if (wanted.isEmpty()) {
        for (const auto& setting : SettingCatalog::settings())
            wanted.append({&setting, nullptr});
    }
    // A name that is no setting may be a further control: only then are those asked of the camera.
    const bool anyOtherName = std::any_of(wanted.cbegin(), wanted.cend(), [](const Wanted& w) { return !w.setting; });
    int exit = CorvaneCtl::success;
    const auto device =
        ctl.camera(invocation, anyOtherName ? CorvaneCtl::Needs::everyControl : CorvaneCtl::Needs::settings, exit);
    if (!device)
        return exit;
    bool anyControl = false;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        if (wanted[i].setting)
            continue;
        const QString& name = invocation.arguments.at(i);
        wanted[i].control = ControlText::find(*device->controller->moreControls(), name);
        if (!wanted[i].control)
            return ctl.fail(CorvaneCtl::usage, QStringLiteral("unknown setting %1 (corvanectl controls lists %2's further controls)")
                                                   .arg(name, device->name));
        anyControl = true;
    }

    QJsonArray settings;
    QJsonArray controls;
    for (const Wanted& entry : wanted) {
        if (entry.control) {
            CameraControl& control = *entry.control;
            // Asked now, not as the probe found it: the camera may have moved it since.
            control.read();
            control.refreshFlags();
            if (invocation.json) {
                controls.append(ControlText::toJson(control));
                continue;
            }
            const QString range = ControlText::range(control.info());
            const QString flags = ControlText::flagText(control);
            ctl.out() << control.name() << '\t' << ControlText::value(control);
            if (range != QLatin1String("-"))
                ctl.out() << '\t' << (control.info().type == ControlType::menu ? QStringLiteral("menu ") : QStringLiteral("range "))
                          << range;
            if (control.info().hasDefault)
                ctl.out() << "\tdefault " << ControlText::format(control.info(), control.info().defaultValue);
            if (flags != QLatin1String("-"))
                ctl.out() << '\t' << flags;
            ctl.out() << '\n';
            continue;
        }
        const auto* setting = entry.setting;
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
    if (invocation.json) {
        QJsonObject answer{{QStringLiteral("camera"), ctl.describe(device)}, {QStringLiteral("settings"), settings}};
        if (anyControl)
            answer[QStringLiteral("controls")] = controls;
        ctl.printJson(answer);
    }
    return CorvaneCtl::success;
}
