#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_set>

class CameraControl;
class ControlSet;

// The whole-camera passes over a camera's further controls (those of the "More" tab), the
// counterpart of the passes DeviceController runs over its fifteen properties. Every pass that
// sends requests runs on the camera's I/O thread; values() and the checks only read caches.
//
// Which controls' reads the camera let time out is kept here: such a read is not repeated by the
// read tick (each costs the driver's whole timeout and holds every request of the camera, the
// user's too), as for the fifteen.
class MoreControlPasses {
public:
    // Whether an automatic mode that is not one of the further controls is on (exposureMode,
    // whiteBalanceAuto, focusAuto: the fifteen's names), for `control` locked by it; nothing when
    // the mode's state is not known.
    using LockState = std::function<std::optional<bool>(const QString& lockedBy, const CameraControl& control)>;

    explicit MoreControlPasses(std::shared_ptr<ControlSet> controls);

    const std::shared_ptr<ControlSet>& controls() const { return m_controls; }

    // The read tick: controls the camera changes by itself (volatile) and those whose value the
    // camera never gave, but none whose last read timed out; then every control's flags, and the
    // inactive flag of each control an automatic mode holds.
    void readValues(const LockState& lockState) const;
    // Every readable control (before a profile is applied over a cache that may be stale).
    void readAll() const;
    // Sets the named values: automatic modes first, so that the values they govern are taken;
    // a value equal to one the camera gave or took is not sent again. Names the set lacks, and
    // controls a profile does not keep, are left out (see skipped()).
    void apply(const QMap<QString, int64_t>& values) const;
    // Every storable control back to the default the camera gave; one without a default is left.
    void resetToDefaults() const;
    // Marks controls held by an automatic mode that is on as inactive, and clears it when the mode
    // is off; a control whose mode's state is unknown keeps the flag its source gave.
    void updateLocks(const LockState& lockState) const;

    // The storable controls with a known value, by stable name.
    QMap<QString, int64_t> values() const;
    // The storable controls with a default, by stable name, at their defaults.
    QMap<QString, int64_t> defaults() const;
    // Names in `values` this camera cannot take: not among its controls, or not a kept value.
    QStringList skipped(const QMap<QString, int64_t>& values) const;
    // Names in `target` the camera holds a different value for after a pass (refused, clamped or
    // never known), as a profile check reports them. Skipped names are not listed.
    QStringList refused(const QMap<QString, int64_t>& target) const;

    // Whether the read tick may ask this control for its value on its own.
    bool readTimedOut(const CameraControl& control) const;

private:
    void read(CameraControl& control) const;
    static bool isReadable(const CameraControl& control);

    std::shared_ptr<ControlSet> m_controls;
    struct Reads {
        std::mutex mutex;
        std::unordered_set<const CameraControl*> timedOut;
    };
    std::shared_ptr<Reads> m_reads = std::make_shared<Reads>();
};
