#include "cli/commands/ListCommand.h"

#include <QJsonArray>

int ListCommand::run(CorvaneCtl& ctl, const CorvaneCtl::Invocation& invocation)
{
    // Each camera is looked up, not opened: no column needs a control's value.
    const auto& all = ctl.cameras(invocation);
    // No camera is an answer, not a failure; a script still sees an empty list.
    if (all.isEmpty())
        ctl.err() << "corvanectl: no camera found (is it plugged in, may your user use it, does another program hold it?)\n";
    if (invocation.json) {
        QJsonArray cameras;
        for (int i = 0; i < all.size(); ++i)
            cameras.append(ctl.describe(i, ctl.hasUvcControls(i)));
        ctl.printJson({{QStringLiteral("cameras"), cameras}});
        return CorvaneCtl::success;
    }
    if (!all.isEmpty())
        ctl.out() << "INDEX\tNAME\tUNIQUE ID\tMODEL\tTRANSPORT\tNODE\tCONTROLS\tIN USE BY\n";
    for (int i = 0; i < all.size(); ++i) {
        const bool uvcControls = ctl.hasUvcControls(i);
        const QJsonObject d = ctl.describe(i, uvcControls);
        ctl.out() << d[QStringLiteral("index")].toInt() << '\t' << all.at(i).localizedName << '\t'
                  << d[QStringLiteral("uniqueID")].toString() << '\t' << d[QStringLiteral("modelID")].toString() << '\t'
                  << d[QStringLiteral("transport")].toString() << '\t'
                  << (d[QStringLiteral("node")].isNull() ? QStringLiteral("-") : d[QStringLiteral("node")].toString())
                  << '\t' << (uvcControls ? "uvc" : "no-uvc") << '\t'
                  << (d[QStringLiteral("inUseBy")].isNull() ? QStringLiteral("-") : d[QStringLiteral("inUseBy")].toString())
                  << '\n';
    }
    return CorvaneCtl::success;
}
