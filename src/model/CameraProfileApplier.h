#pragma once

#include "foundation/Subscription.h"
#include "settings/CameraProfileChoice.h"
#include "settings/DeviceSettings.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>

#include "model/DeviceController.h"

class CameraProfileAssignments;
class CaptureDevice;
class DevicesManager;
class ProfileManager;

// Gives every connected camera its own profile (CameraProfileAssignments) when it appears —
// present at start, plugged in later — and again whenever applyToAll() is called (after the
// system wakes). Any camera that has a choice is served, not only the selected one.
//
// The profile goes through the controller's apply pass (automatic modes before the values they
// govern), or its reset pass for "Camera Default", on the camera's I/O thread; once the camera
// has answered, the controller announces a change, so the panels showing it redraw with the
// applied values, and applied() reports the outcome. A camera that refuses a value, or is gone,
// is left as it is, with one log line naming it; no other camera is affected.
//
// A camera that appears is served from the event loop, once the device list holds it and its
// probe is done; if it is gone again by then, nothing is done.
class CameraProfileApplier : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        applied,
        refused,        // some setting did not take (camera gone, value refused)
    };
    Q_ENUM(Outcome)

    // Serves the cameras the manager lists now (from the event loop) and every camera it lists
    // later. Manager, profiles and assignments must outlive this object.
    CameraProfileApplier(DevicesManager& manager, ProfileManager& profiles, CameraProfileAssignments& assignments,
                         QObject* parent = nullptr);

    // The camera's choice as it takes effect: a saved profile that has been deleted or renamed
    // away is None.
    CameraProfileChoice effectiveChoice(const QString& uniqueID) const;

    // Starts serving the camera; applied() reports the outcome once the camera has answered.
    // Nothing is reported when there is nothing to apply.
    void apply(CaptureDevice& device);
    // Gives the camera `choice` now, whatever its own profile is (the tray's menu), the same way;
    // a profile that no longer exists or holds no settings is nothing to apply.
    void apply(CaptureDevice& device, const CameraProfileChoice& choice);
    // Every camera in the manager's list, in list order.
    void applyToAll();

    // The pass whose outcome is judged: a profile's values, or every control's default.
    enum class Pass { apply, reset };
    // Settings of `target` that the cached values do not show after a pass: what the camera
    // refused, and any offered value the camera has neither given nor taken. Values an automatic
    // mode governs are not compared, as the camera keeps them to itself while that mode is on.
    // After a reset pass, a control whose default the camera never gave was left as it is and is
    // named. Named as the profile record's members. The record's further controls are judged
    // alike, by their stable names, those an automatic mode holds left out; a further control the
    // camera lacks was skipped, not refused (the controller's apply pass says so), and one without
    // a default is not in a reset's target. The first form is safe on the camera's I/O
    // thread, where a pass is judged right after it, before any later request.
    static QStringList refusedSettings(const DeviceController::Properties& properties, const DeviceSettings& target,
                                       Pass pass = Pass::apply);
    static QStringList refusedSettings(const DeviceController& controller, const DeviceSettings& target,
                                       Pass pass = Pass::apply);
    // The record a reset pass aims at: every control's default.
    static DeviceSettings defaultSettings(const DeviceController& controller);

signals:
    // After each camera has been served (also when it refused); not for nothing-to-apply.
    void applied(const QString& uniqueID, CameraProfileApplier::Outcome outcome);

private:
    void apply(CaptureDevice& device, const std::optional<CameraProfileChoice>& chosen);
    void devicesChanging(const QList<std::shared_ptr<CaptureDevice>>& next);
    void applyLater(const std::shared_ptr<CaptureDevice>& device);
    void report(const CaptureDevice& device, const QString& uniqueID, const CameraProfileChoice& choice,
                const QStringList& refused);
    // Re-reads every offered control, further controls included, to run on the camera's I/O thread.
    static std::function<void()> readAllValues(const DeviceController& controller);

    DevicesManager& m_manager;
    ProfileManager& m_profiles;
    CameraProfileAssignments& m_assignments;
    // The cameras of the previous list, by address. Only compared, never followed: an address
    // that is reused after its camera went is not in the set any more, because the set is
    // replaced with every list.
    std::unordered_set<const CaptureDevice*> m_known;
    Subscription m_devicesSubscription;
};
