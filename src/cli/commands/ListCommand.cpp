#include "cli/commands/ListCommand.h"

#include "model/CaptureDevice.h"

#include <QJsonArray>

int ListCommand::run(CorvaneCtl& ctl, const CorvaneCtl::Invocation& invocation)
{
    const auto& all = ctl.devices(invocation);
    // No camera is an answer, not a failure; a script still sees an empty list.
    if (all.isEmpty())
        ctl.err() << "corvanectl: no camera found (is it plugged in, may your user use it, does another program hold it?)\n";
    if (invocation.json) {
        QJsonArray cameras;
        for (const auto& device : all)
            cameras.append(ctl.describe(device));
        ctl.printJson({{QStringLiteral("cameras"), cameras}});
        return CorvaneCtl::success;
    }
    if (!all.isEmpty())
        ctl.out() << "INDEX\tNAME\tUNIQUE ID\tMODEL\tTRANSPORT\tNODE\tCONTROLS\tIN USE BY\n";
    for (const auto& device : all) {
        const QJsonObject d = ctl.describe(device);
        ctl.out() << d[QStringLiteral("index")].toInt() << '\t' << device->name << '\t'
                  << d[QStringLiteral("uniqueID")].toString() << '\t' << d[QStringLiteral("modelID")].toString() << '\t'
                  << d[QStringLiteral("transport")].toString() << '\t'
                  << (d[QStringLiteral("node")].isNull() ? QStringLiteral("-") : d[QStringLiteral("node")].toString())
                  << '\t' << (device->controller ? "uvc" : "no-uvc") << '\t'
                  << (d[QStringLiteral("inUseBy")].isNull() ? QStringLiteral("-") : d[QStringLiteral("inUseBy")].toString())
                  << '\n';
    }
    return CorvaneCtl::success;
}
