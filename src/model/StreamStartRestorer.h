#pragma once

#include "foundation/Subscription.h"
#include "model/DeviceController.h"
#include "settings/DeviceSettings.h"

#include <QObject>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

class CameraProfileAssignments;
class CaptureDevice;
class DevicesManager;
class NodeOpenWatcher;
class ProfileManager;

// Puts a camera's own profile back when another program starts streaming from it: many cameras
// reset their controls at a stream's start, and a video call then runs with the camera's
// defaults rather than the user's picture. The driver keeps its copy of the old values, so the
// reset shows nowhere; the profile's settings are therefore sent again whatever the caches say.
//
// What is restored is what the user chose: the settings the camera's own profile (a saved
// profile; not None, not Camera Default) holds and the camera offers, less a manual value the
// profile leaves to an automatic mode. The pass runs on the camera's I/O thread at once, then
// every restored control is read back. A moment later (verifyDelay) they are read back again:
// those the camera reset once more (it applies its defaults late) are sent once more, but never
// one that another program changed meanwhile (the changes the driver reports, see
// ControlChangeFollower) nor one the camera refused. Restore, never fight: nothing is repeated
// after that, and the push timer is the user's to choose. One log line says what was restored
// and why.
//
// Cameras are watched from the moment the device list holds them (a watcher from `watch`, which
// gives none for a camera whose stream cannot be followed) until they leave it.
class StreamStartRestorer : public QObject {
    Q_OBJECT
public:
    using Watch = std::function<std::unique_ptr<NodeOpenWatcher>(const CaptureDevice&)>;

    // `watch` defaults to the camera handle's own watcher. Manager, profiles and assignments must
    // outlive this object.
    StreamStartRestorer(DevicesManager& manager, ProfileManager& profiles, CameraProfileAssignments& assignments,
                        Watch watch = {}, QObject* parent = nullptr);
    ~StreamStartRestorer() override;

    void setVerifyDelay(std::chrono::milliseconds delay) { m_verifyDelay = delay; }

    // Another program started streaming from the camera: restores its profile as above.
    void streamStarted(CaptureDevice& device);

    // The settings of `profile` a restore sends to this camera, in the order they are sent.
    static QStringList chosenSettings(const DeviceSettings& profile, const DeviceController::Properties& properties);

signals:
    // After a restore ended: what was sent at the stream's start, what once more after the camera
    // reset itself again, and what the camera did not take.
    void restored(const QString& uniqueID, const QStringList& sent, const QStringList& sentAgain,
                  const QStringList& refused);

private:
    struct Camera;

    void devicesChanging(const QList<std::shared_ptr<CaptureDevice>>& next);
    void startWatching(const std::shared_ptr<CaptureDevice>& device);
    void verify(CaptureDevice& device);
    void finish(CaptureDevice& device, const QStringList& sentAgain, const QStringList& refused);
    Camera* cameraOf(const CaptureDevice& device);

    DevicesManager& m_manager;
    ProfileManager& m_profiles;
    CameraProfileAssignments& m_assignments;
    Watch m_watch;
    std::chrono::milliseconds m_verifyDelay{300};
    // By address, only compared: an entry goes with its camera's leaving the list.
    std::map<const CaptureDevice*, std::unique_ptr<Camera>> m_cameras;
    Subscription m_devicesSubscription;
};
