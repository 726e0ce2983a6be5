#include "model/MoreControlPasses.h"

#include "controls/ControlSet.h"

#include <utility>
#include <vector>

MoreControlPasses::MoreControlPasses(std::shared_ptr<ControlSet> controls)
    : m_controls(controls ? std::move(controls) : std::make_shared<ControlSet>())
{
}

bool MoreControlPasses::isReadable(const CameraControl& control)
{
    const ControlInfo& info = control.info();
    return !info.has(writeOnly) && !info.has(disabled) && info.type != ControlType::button
        && info.type != ControlType::relative;
}

bool MoreControlPasses::readTimedOut(const CameraControl& control) const
{
    std::lock_guard lock(m_reads->mutex);
    return m_reads->timedOut.count(&control) != 0;
}

void MoreControlPasses::read(CameraControl& control) const
{
    const bool timedOut = control.read() == UsbError::Timeout;
    std::lock_guard lock(m_reads->mutex);
    if (timedOut)
        m_reads->timedOut.insert(&control);
    else
        m_reads->timedOut.erase(&control);
}

void MoreControlPasses::readValues(const LockState& lockState) const
{
    for (const auto& control : m_controls->controls()) {
        if (!isReadable(*control) || readTimedOut(*control))
            continue;
        if (control->info().has(volatileValue) || !control->hasKnownValue)
            read(*control);
    }
    for (const auto& control : m_controls->controls()) {
        if (!control->info().has(disabled))
            control->refreshFlags();
    }
    updateLocks(lockState);
}

void MoreControlPasses::readAll() const
{
    for (const auto& control : m_controls->controls()) {
        if (isReadable(*control))
            read(*control);
    }
}

void MoreControlPasses::apply(const QMap<QString, int64_t>& values) const
{
    if (values.isEmpty())
        return;
    // A camera refuses (or ignores) a manual value while the automatic mode that holds it is on,
    // so the modes go first; the set keeps the window's order otherwise.
    std::vector<std::shared_ptr<CameraControl>> modes;
    std::vector<std::shared_ptr<CameraControl>> others;
    for (const auto& control : m_controls->controls()) {
        bool isMode = false;
        for (const auto& other : m_controls->controls())
            isMode = isMode || other->info().lockedBy == control->name();
        (isMode ? modes : others).push_back(control);
    }
    modes.insert(modes.end(), others.begin(), others.end());
    for (const auto& control : modes) {
        const auto wanted = values.constFind(control->name());
        if (wanted == values.constEnd() || !control->info().isStorable())
            continue;
        if (control->hasKnownValue && control->value == *wanted)
            continue;
        control->write(*wanted);
    }
}

void MoreControlPasses::resetToDefaults() const
{
    for (const auto& control : m_controls->controls()) {
        if (control->info().isStorable() && control->info().hasDefault)
            control->write(control->info().defaultValue);
    }
}

void MoreControlPasses::updateLocks(const LockState& lockState) const
{
    for (const auto& control : m_controls->controls()) {
        const QString& lockedBy = control->info().lockedBy;
        if (lockedBy.isEmpty())
            continue;
        std::optional<bool> on;
        if (const auto mode = m_controls->find(lockedBy)) {
            if (mode->hasKnownValue)
                on = mode->value != 0;
        } else if (lockState) {
            on = lockState(lockedBy, *control);
        }
        if (!on)
            continue;
        if (*on)
            control->currentFlags |= inactive;
        else
            control->currentFlags &= ~static_cast<uint32_t>(inactive);
    }
}

QMap<QString, int64_t> MoreControlPasses::values() const
{
    QMap<QString, int64_t> values;
    for (const auto& control : m_controls->controls()) {
        if (control->info().isStorable() && control->hasKnownValue)
            values.insert(control->name(), control->value);
    }
    return values;
}

QMap<QString, int64_t> MoreControlPasses::defaults() const
{
    QMap<QString, int64_t> defaults;
    for (const auto& control : m_controls->controls()) {
        if (control->info().isStorable() && control->info().hasDefault)
            defaults.insert(control->name(), control->info().defaultValue);
    }
    return defaults;
}

QStringList MoreControlPasses::skipped(const QMap<QString, int64_t>& values) const
{
    QStringList names;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const auto control = m_controls->find(it.key());
        if (!control || !control->info().isStorable())
            names << it.key();
    }
    return names;
}

QStringList MoreControlPasses::refused(const QMap<QString, int64_t>& target) const
{
    QStringList names;
    for (const auto& control : m_controls->controls()) {
        const auto wanted = target.constFind(control->name());
        if (wanted == target.constEnd() || !control->info().isStorable())
            continue;
        // A value an automatic mode holds is the camera's own while that mode is on.
        if (control->currentFlags & inactive)
            continue;
        if (!control->hasKnownValue || control->value != *wanted)
            names << control->name();
    }
    return names;
}
