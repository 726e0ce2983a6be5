#include "controls/ControlSet.h"

#include <algorithm>
#include <utility>

ControlSet::ControlSet(std::vector<std::shared_ptr<CameraControl>> controls)
{
    m_controls.reserve(controls.size());
    append(controls);
}

std::shared_ptr<CameraControl> ControlSet::find(const QString& name) const
{
    const auto found = std::find_if(m_controls.begin(), m_controls.end(),
                                    [&](const auto& control) { return control->name() == name; });
    return found == m_controls.end() ? nullptr : *found;
}

QStringList ControlSet::groups() const
{
    QStringList names;
    for (const auto& control : m_controls) {
        if (!names.contains(control->info().group))
            names.append(control->info().group);
    }
    return names;
}

void ControlSet::append(const std::vector<std::shared_ptr<CameraControl>>& more)
{
    for (const auto& control : more) {
        if (control && !find(control->name()))
            m_controls.push_back(control);
    }
}
