#include "cli/commands/ControlsCommand.h"

#include "cli/ControlText.h"
#include "controls/ControlSet.h"
#include "model/CaptureDevice.h"

#include <QJsonArray>

namespace {

// The words `set NAME=` completes with.
QStringList valueWords(const ControlInfo& info)
{
    QStringList words;
    switch (info.type) {
    case ControlType::boolean:
        words << QStringLiteral("on") << QStringLiteral("off");
        break;
    case ControlType::menu:
        for (const ControlMenuEntry& entry : info.menu)
            words << ControlText::menuWord(entry.name);
        break;
    case ControlType::integerMenu:
        for (const ControlMenuEntry& entry : info.menu)
            words << QString::number(entry.value);
        break;
    case ControlType::button:
        words << QStringLiteral("press");
        break;
    default:
        break;
    }
    words.removeAll(QString());
    return words;
}

} // namespace

int ControlsCommand::run(CorvaneCtl& ctl, const CorvaneCtl::Invocation& invocation)
{
    int exit = CorvaneCtl::success;
    const auto device = ctl.camera(invocation, CorvaneCtl::Needs::everyControl, exit);
    if (!device)
        return exit;
    const auto controls = ControlText::offered(*device->controller->moreControls());
    // A value the probe did not take (a source that reads lazily, a string control's text) is
    // asked once; the requests run at once in corvanectl.
    for (const auto& control : controls) {
        if (!control->hasKnownValue)
            control->read(); // a value still unknown after it is listed as unknown
    }

    if (invocation.names) {
        for (const auto& control : controls)
            ctl.out() << (QStringList{control->name()} + valueWords(control->info())).join(QLatin1Char(' ')) << '\n';
        return CorvaneCtl::success;
    }
    if (invocation.json) {
        QJsonArray list;
        for (const auto& control : controls)
            list.append(ControlText::toJson(*control));
        ctl.printJsonArray(list);
        return CorvaneCtl::success;
    }
    if (controls.empty()) {
        ctl.err() << "corvanectl: " << device->name << " offers no controls beyond the settings (corvanectl get lists those)\n";
        return CorvaneCtl::success;
    }
    ctl.out() << "NAME\tTYPE\tVALUE\tRANGE\tDEFAULT\tFLAGS\tGROUP\n";
    for (const auto& control : controls) {
        const ControlInfo& info = control->info();
        ctl.out() << info.name << '\t' << ControlText::typeName(info.type) << '\t' << ControlText::value(*control) << '\t'
                  << ControlText::range(info) << '\t'
                  << (info.hasDefault ? ControlText::format(info, info.defaultValue) : QStringLiteral("-")) << '\t'
                  << ControlText::flagText(*control) << '\t' << info.group << '\n';
    }
    return CorvaneCtl::success;
}
