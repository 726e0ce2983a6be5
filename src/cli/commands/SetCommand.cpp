#include "cli/commands/SetCommand.h"

#include "cli/ControlText.h"
#include "controls/ControlSet.h"
#include "model/CaptureDevice.h"

#include <QJsonArray>

SetCommand::SetCommand(CorvaneCtl& ctl, const CorvaneCtl::Invocation& invocation) : m_ctl(ctl), m_invocation(invocation)
{
}

int SetCommand::run(CorvaneCtl& ctl, const CorvaneCtl::Invocation& invocation)
{
    if (invocation.arguments.isEmpty())
        return ctl.fail(CorvaneCtl::usage, QStringLiteral("set needs SETTING=VALUE"));
    SetCommand command(ctl, invocation);
    // `set NAME VALUE` is the one assignment NAME=VALUE.
    QStringList arguments = invocation.arguments;
    if (arguments.size() == 2 && !arguments[0].contains(QLatin1Char('=')) && !arguments[1].contains(QLatin1Char('=')))
        arguments = QStringList{arguments[0] + QLatin1Char('=') + arguments[1]};
    if (const int exit = command.readArguments(arguments); exit != CorvaneCtl::success)
        return exit;

    int exit = CorvaneCtl::success;
    // The further controls are asked of the camera only when one is named.
    command.m_device = ctl.camera(invocation, command.m_controls.isEmpty() ? CorvaneCtl::Needs::settings
                                                                           : CorvaneCtl::Needs::everyControl,
                                  exit);
    if (!command.m_device)
        return exit;
    if (exit = command.checkControls(); exit != CorvaneCtl::success)
        return exit;
    if (exit = command.checkSettings(); exit != CorvaneCtl::success)
        return exit;

    for (const auto& [position, assignment] : command.m_settings)
        SettingCatalog::send(*assignment.first, *command.m_device->controller, assignment.second);
    command.sendControls();
    return command.answer();
}

// What needs no camera: the form of each assignment, and every setting's value.
int SetCommand::readArguments(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? argument : argument.left(equals);
        if (name.isEmpty())
            return m_ctl.fail(CorvaneCtl::usage, QStringLiteral("%1 is not SETTING=VALUE").arg(argument));
        if (assignsName(name))
            return m_ctl.fail(CorvaneCtl::usage, QStringLiteral("%1 is given twice").arg(name));
        const auto* setting = SettingCatalog::find(name);
        if (!setting) {
            // A further control: known once the camera is open.
            ControlAssignment assignment;
            assignment.name = name;
            if (equals >= 0)
                assignment.text = argument.mid(equals + 1);
            m_controls.append(assignment);
            m_typed << -static_cast<qsizetype>(m_controls.size());
            continue;
        }
        if (equals < 0)
            return m_ctl.fail(CorvaneCtl::usage, QStringLiteral("%1 is not SETTING=VALUE").arg(argument));
        const auto value = SettingCatalog::parse(*setting, argument.mid(equals + 1));
        if (!value) {
            const char* kind = setting->kind == SettingCatalog::Kind::mode
                ? "manual, auto, shutterPriority or aperturePriority"
                : setting->kind == SettingCatalog::Kind::toggle ? "on or off" : "a whole number";
            return m_ctl.fail(CorvaneCtl::usage, QStringLiteral("%1 takes %2, not \"%3\"").arg(name, QLatin1String(kind), argument.mid(equals + 1)));
        }
        const qsizetype position = setting - SettingCatalog::settings().constData();
        m_settings[position] = {setting, *value};
        m_typed << position;
    }
    return CorvaneCtl::success;
}

bool SetCommand::assignsName(const QString& name) const
{
    for (const auto& [position, assignment] : m_settings) {
        if (name == QLatin1String(assignment.first->name))
            return true;
    }
    for (const ControlAssignment& assignment : m_controls) {
        if (assignment.name == name)
            return true;
    }
    return false;
}

int SetCommand::checkSettings()
{
    DeviceController& controller = *m_device->controller;
    // The modes as they will be once the command's own mode changes have been sent, which come
    // first: a value is held fixed only if its mode is still automatic then.
    auto modeAfter = [&](const char* name) {
        const auto* setting = SettingCatalog::find(QString::fromLatin1(name));
        for (const auto& [position, assignment] : m_settings) {
            if (assignment.first == setting)
                return assignment.second;
        }
        return SettingCatalog::state(*setting, controller).value;
    };
    const double exposureMode = modeAfter("exposureMode");
    const double whiteBalanceAuto = modeAfter("whiteBalanceAuto");
    const double focusAuto = modeAfter("focusAuto");

    for (const auto& [position, assignment] : m_settings) {
        const auto& [setting, value] = assignment;
        const auto state = SettingCatalog::state(*setting, controller);
        if (!state.offered)
            return m_ctl.fail(CorvaneCtl::failure, QStringLiteral("%1 does not offer %2").arg(m_device->name, QLatin1String(setting->name)));
        if (setting->kind == SettingCatalog::Kind::number && (value < state.minimum || value > state.maximum))
            return m_ctl.fail(CorvaneCtl::usage, QStringLiteral("%1=%2 is outside %3's range %4..%5")
                                                     .arg(QLatin1String(setting->name), SettingCatalog::format(*setting, value), m_device->name)
                                                     .arg(state.minimum)
                                                     .arg(state.maximum));
        const QString lock = SettingCatalog::lockingSetting(*setting, exposureMode, whiteBalanceAuto, focusAuto);
        if (!lock.isEmpty())
            return m_ctl.fail(CorvaneCtl::failure, QStringLiteral("%1 is held by %2; change %2 first (in the same command)")
                                                       .arg(QLatin1String(setting->name), lock));
    }
    return CorvaneCtl::success;
}

int SetCommand::checkControls()
{
    const ControlSet& set = *m_device->controller->moreControls();
    for (ControlAssignment& assignment : m_controls) {
        const QString& name = assignment.name;
        assignment.control = ControlText::find(set, name);
        if (!assignment.control) {
            if (set.find(name))
                return m_ctl.fail(CorvaneCtl::failure, QStringLiteral("%1 does not offer %2").arg(m_device->name, name));
            return m_ctl.fail(CorvaneCtl::usage, QStringLiteral("unknown setting %1 (corvanectl controls lists %2's further controls)")
                                                     .arg(name, m_device->name));
        }
        CameraControl& control = *assignment.control;
        const ControlInfo& info = control.info();
        if (!assignment.text && info.type != ControlType::button)
            return m_ctl.fail(CorvaneCtl::usage, QStringLiteral("%1 is not SETTING=VALUE").arg(name));
        if (info.has(readOnly) || (control.currentFlags & readOnly))
            return m_ctl.fail(CorvaneCtl::usage, QStringLiteral("%1 is read-only").arg(name));
        if (info.type == ControlType::string) {
            // The driver counts a text's length in bytes, as sent: UTF-8.
            const qsizetype bytes = assignment.text->toUtf8().size();
            const bool fitsStep = info.step <= 1 || (bytes - info.minimum) % info.step == 0;
            if (bytes < info.minimum || bytes > info.maximum || !fitsStep)
                return m_ctl.fail(CorvaneCtl::usage, QStringLiteral("%1 takes a text of %2..%3 bytes on %4, not \"%5\" (%6)")
                                                         .arg(name)
                                                         .arg(info.minimum)
                                                         .arg(info.maximum)
                                                         .arg(m_device->name, *assignment.text)
                                                         .arg(bytes));
        } else {
            QString expected;
            const auto value = ControlText::parse(info, assignment.text.value_or(QString()), &expected);
            if (!value)
                return m_ctl.fail(CorvaneCtl::usage, QStringLiteral("%1 takes %2, not \"%3\"").arg(name, expected, *assignment.text));
            if (const QString outside = ControlText::outsideRange(info, *value); !outside.isEmpty())
                return m_ctl.fail(CorvaneCtl::usage,
                                  QStringLiteral("%1=%2 is %3 on %4").arg(name, *assignment.text, outside, m_device->name));
            assignment.value = *value;
        }

        // The flags as they are now, not as the probe found them.
        control.refreshFlags();
        if (control.currentFlags & grabbed)
            return m_ctl.fail(CorvaneCtl::failure, QStringLiteral("%1 cannot change while a program streams from %2")
                                                       .arg(name, m_device->name));
        if ((control.currentFlags & inactive) && !info.lockedBy.isEmpty()) {
            // Held by an automatic mode: fine if this command switches that mode, which goes
            // first; whether that frees it is known once it is sent.
            if (assignsName(info.lockedBy))
                assignment.checkAfterLock = true;
            else
                return m_ctl.fail(CorvaneCtl::failure, QStringLiteral("%1 is held by %2; change %2 first (in the same command)")
                                                           .arg(name, info.lockedBy));
        }
    }
    return CorvaneCtl::success;
}

void SetCommand::sendControls()
{
    QStringList modes;
    for (const ControlAssignment& assignment : m_controls)
        modes << assignment.control->info().lockedBy;
    auto send = [&](ControlAssignment& assignment) {
        CameraControl& control = *assignment.control;
        if (assignment.checkAfterLock) {
            control.refreshFlags();
            if (control.currentFlags & inactive) {
                assignment.refused = true;
                return;
            }
        } else if (control.currentFlags & inactive) {
            // No automatic mode named: the camera keeps the value, which has no effect for now.
            m_ctl.err() << "corvanectl: " << control.name() << " is inactive on " << m_device->name
                        << " now: the value is kept but has no effect yet\n";
        }
        const UsbError sent = control.info().type == ControlType::string ? control.writeText(*assignment.text)
                                                                          : control.write(assignment.value);
        assignment.refused = sent != UsbError::Ok;
    };
    for (ControlAssignment& assignment : m_controls) {
        if (modes.contains(assignment.name))
            send(assignment);
    }
    for (ControlAssignment& assignment : m_controls) {
        if (!modes.contains(assignment.name))
            send(assignment);
    }
}

// Answered in the order typed, whatever order the camera needed them in.
int SetCommand::answer()
{
    DeviceController& controller = *m_device->controller;
    QJsonArray accepted;
    QStringList refused;
    for (const qsizetype position : m_typed) {
        if (position < 0) {
            const ControlAssignment& assignment = m_controls.at(-position - 1);
            if (assignment.refused) {
                refused << assignment.name;
                continue;
            }
            const CameraControl& control = *assignment.control;
            const ControlType type = control.info().type;
            QJsonObject entry{{QStringLiteral("name"), assignment.name}};
            if (type == ControlType::string) {
                entry[QStringLiteral("value")] = control.text();
                accepted.append(entry);
                if (!m_invocation.json)
                    m_ctl.out() << assignment.name << '=' << control.text() << '\n';
                continue;
            }
            // What the camera holds now (a camera that reads a shared field back may have taken
            // it in part); an action has no state to show.
            const int64_t value = type == ControlType::button || type == ControlType::relative ? assignment.value : control.value.load();
            if (type != ControlType::button)
                entry[QStringLiteral("value")] = static_cast<qint64>(value);
            accepted.append(entry);
            if (m_invocation.json)
                continue;
            if (type == ControlType::button)
                m_ctl.out() << assignment.name << " pressed\n";
            else
                m_ctl.out() << assignment.name << '=' << ControlText::format(control.info(), value) << '\n';
            continue;
        }
        const auto& [setting, value] = m_settings.at(position);
        const auto state = SettingCatalog::state(*setting, controller);
        if (!state.known || state.value != value) {
            refused << QString::fromLatin1(setting->name);
            continue;
        }
        accepted.append(QJsonObject{{QStringLiteral("name"), QString::fromLatin1(setting->name)},
                                    {QStringLiteral("value"), SettingCatalog::toJson(*setting, state.value)}});
        if (!m_invocation.json)
            m_ctl.out() << setting->name << '=' << SettingCatalog::format(*setting, state.value) << '\n';
    }
    if (m_invocation.json) {
        QJsonArray refusedNames;
        for (const QString& name : refused)
            refusedNames.append(name);
        m_ctl.printJson({{QStringLiteral("camera"), m_ctl.describe(m_device)},
                         {QStringLiteral("accepted"), accepted},
                         {QStringLiteral("refused"), refusedNames}});
    }
    if (!refused.isEmpty())
        return m_ctl.fail(CorvaneCtl::failure, QStringLiteral("%1 refused %2").arg(m_device->name, refused.join(QStringLiteral(", "))));
    return CorvaneCtl::success;
}
