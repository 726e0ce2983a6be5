#include "cli/CameraSelector.h"

#include "model/CaptureDevice.h"

namespace {

CameraSelector::Result problem(CameraSelector::Problem kind, const QString& message)
{
    return {nullptr, kind, message};
}

} // namespace

CameraSelector::Result CameraSelector::select(const QList<std::shared_ptr<CaptureDevice>>& devices,
                                              const QString& selector)
{
    if (selector.isEmpty()) {
        if (devices.isEmpty())
            return problem(Problem::missing, QStringLiteral("no camera is attached"));
        if (devices.size() > 1)
            return problem(Problem::ambiguous,
                           QStringLiteral("%1 cameras are attached; choose one with -c").arg(devices.size()));
        return {devices.first(), Problem::none, {}};
    }

    bool isIndex = false;
    const int index = selector.toInt(&isIndex);
    if (isIndex && index >= 0 && index < devices.size())
        return {devices.at(index), Problem::none, {}};

    for (const auto& device : devices) {
        if (device->avDevice && device->avDevice->uniqueID == selector)
            return {device, Problem::none, {}};
    }

    QList<std::shared_ptr<CaptureDevice>> named;
    for (const auto& device : devices) {
        if (device->name.contains(selector, Qt::CaseInsensitive))
            named << device;
    }
    if (named.size() == 1)
        return {named.first(), Problem::none, {}};
    if (named.size() > 1) {
        QStringList names;
        for (const auto& device : named)
            names << device->name;
        return problem(Problem::ambiguous, QStringLiteral("\"%1\" fits %2 cameras (%3); give more of the name, "
                                                          "the index or the unique id")
                                               .arg(selector)
                                               .arg(named.size())
                                               .arg(names.join(QStringLiteral(", "))));
    }
    return problem(Problem::missing, QStringLiteral("no camera fits \"%1\"").arg(selector));
}
