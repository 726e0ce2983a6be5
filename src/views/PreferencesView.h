#pragma once

#include <QPointer>
#include <QWidget>

class CameraProfileAssignments;
class DeferredRefresh;
class DevicesManager;
class ProfileManager;
class QCheckBox;
class QComboBox;
class QGroupBox;
class UserSettings;

// The application preferences: open at login, and how often the selected camera's settings are
// re-read and pushed again (each picker with a line saying what it does); in a group named after
// the selected camera, that camera's own profile (the one it gets whenever it appears or the
// system wakes: "None", "Camera Default" or a saved profile). Every change goes straight into the
// preferences object; the view keeps nothing and shows what the object holds after each change,
// also one made elsewhere.
class PreferencesView : public QWidget {
    Q_OBJECT
public:
    // Over UserSettings::shared().
    explicit PreferencesView(QWidget* parent = nullptr);
    explicit PreferencesView(UserSettings& settings, QWidget* parent = nullptr);
    // With the camera profile picker working for the manager's selected camera. Without a
    // manager (or with no camera selected) the picker shows "None" and is disabled.
    PreferencesView(UserSettings& settings, DevicesManager* manager, ProfileManager* profiles,
                    CameraProfileAssignments* assignments, QWidget* parent = nullptr);

    QCheckBox* openAtLoginSwitch() const { return m_openAtLogin; }
    QCheckBox* keepRunningSwitch() const { return m_keepRunning; }
    QComboBox* readRatePicker() const { return m_readRate; }
    QComboBox* writeRatePicker() const { return m_writeRate; }
    QComboBox* cameraProfilePicker() const { return m_cameraProfile; }
    QGroupBox* cameraGroup() const { return m_cameraGroup; }

private:
    QGroupBox* applicationSettings();
    QGroupBox* cameraSettings();
    QGroupBox* readSettings();
    QGroupBox* writeSettings();
    QGroupBox* rateSection(const QString& title, const QString& explanation, QComboBox*& picker);
    void refresh();
    void refreshCameraProfile();
    void pickCameraProfile(int index);
    QString selectedUniqueID() const;

    QPointer<UserSettings> m_settings;
    QCheckBox* m_openAtLogin = nullptr;
    QCheckBox* m_keepRunning = nullptr;
    QComboBox* m_readRate = nullptr;
    QComboBox* m_writeRate = nullptr;
    QComboBox* m_cameraProfile = nullptr;
    QGroupBox* m_cameraGroup = nullptr;
    QPointer<DevicesManager> m_manager;
    QPointer<ProfileManager> m_profiles;
    QPointer<CameraProfileAssignments> m_assignments;
    DeferredRefresh* m_deferredRefresh;
};
