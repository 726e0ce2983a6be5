#include "cli/CameraSelector.h"

namespace {

CameraSelector::Result problem(CameraSelector::Problem kind, const QString& message)
{
    return {-1, kind, message};
}

} // namespace

CameraSelector::Result CameraSelector::select(const QList<PlatformCaptureDevice>& devices, const QString& selector)
{
    if (selector.isEmpty()) {
        if (devices.isEmpty())
            return problem(Problem::missing, QStringLiteral("no camera is attached"));
        if (devices.size() > 1)
            return problem(Problem::ambiguous,
                           QStringLiteral("%1 cameras are attached; choose one with -c").arg(devices.size()));
        return {0, Problem::none, {}};
    }

    bool isIndex = false;
    const int index = selector.toInt(&isIndex);
    if (isIndex && index >= 0 && index < devices.size())
        return {index, Problem::none, {}};

    for (qsizetype i = 0; i < devices.size(); ++i) {
        if (devices.at(i).uniqueID == selector)
            return {static_cast<int>(i), Problem::none, {}};
    }

    QList<int> named;
    for (qsizetype i = 0; i < devices.size(); ++i) {
        if (devices.at(i).localizedName.contains(selector, Qt::CaseInsensitive))
            named << static_cast<int>(i);
    }
    if (named.size() == 1)
        return {named.first(), Problem::none, {}};
    if (named.size() > 1) {
        QStringList names;
        for (const int i : named)
            names << devices.at(i).localizedName;
        return problem(Problem::ambiguous, QStringLiteral("\"%1\" fits %2 cameras (%3); give more of the name, "
                                                          "the index or the unique id")
                                               .arg(selector)
                                               .arg(named.size())
                                               .arg(names.join(QStringLiteral(", "))));
    }
    return problem(Problem::missing, QStringLiteral("no camera fits \"%1\"").arg(selector));
}
