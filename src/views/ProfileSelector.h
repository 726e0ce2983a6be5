#pragma once

#include "settings/Profile.h"

#include <QGroupBox>
#include <QMetaObject>
#include <QPointer>

#include <optional>

class CameraProfileAssignments;
class CaptureDevice;
class DeferredRefresh;
class DeviceController;
class DevicesManager;
class ProfileManager;
class QComboBox;
class QDialog;
class QLineEdit;
class QPushButton;

// "Profile": saves the selected camera's settings under a name, updates or deletes a saved
// profile, and applies a saved profile or "Camera Default" to the selected camera.
//
// The picker keeps its own choice (selectedProfile), a copy of the profile its row carried,
// and the row's position in the list: names need not be unique, so "Update Profile", "Delete
// Profile" and "Apply" act on the row the user chose, not on the first of its name. Nothing is
// applied until "Apply" is pressed. A new name is asked for in a window-modal sheet
// that keeps the typed text when cancelled; Return there saves.
//
// The picker says which profile is in use: the one just saved or applied, and, when a camera is
// selected, the camera's own profile (which it got when it appeared). Once a value of the camera
// differs from the chosen profile, "(modified)" follows its name.
class ProfileSelector : public QGroupBox {
    Q_OBJECT
public:
    static constexpr int buttonWidth = 110;

    ProfileSelector(DevicesManager& devicesManager, ProfileManager& profileManager, QWidget* parent = nullptr);

    // The cameras' own profiles, shown as the choice when their camera is selected.
    void setAssignments(CameraProfileAssignments* assignments);
    // Whether the selected camera's values differ from the chosen profile.
    bool isModified() const { return m_modified; }

    // Fixes the box at this size, each side growing to what its title, buttons and picker need
    // at the desktop's font (a 75-point-high group box clips them from about 9 pt on).
    void setFrame(const QSize& size);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    const std::optional<Profile>& selectedProfile() const { return m_selectedProfile; }
    bool showAddProfile() const { return m_showAddProfile; }
    const QString& profileName() const { return m_profileName; }

    QComboBox* picker() const { return m_picker; }
    QDialog* sheet() const { return m_sheet; }
    QLineEdit* nameField() const { return m_nameField; }

private:
    void buildSheet();
    void refresh();
    void followSelectedDevice(const CaptureDevice* device);
    void chooseOwnProfile(const CaptureDevice& device);
    bool differsFromChoice(const CaptureDevice* device);
    void setShowAddProfile(bool show);

    void chooseRow(int row);
    void saveProfile();
    void updateProfile();
    void deleteProfile();
    void applyProfile();
    void saveSheet();
    void cancelSheet();

    QPointer<DevicesManager> m_devicesManager;
    QPointer<ProfileManager> m_profileManager;
    // The chosen row's position in the profile list, and where it shows in the picker.
    qsizetype chosenPosition();
    int rowOfChoice();

    std::optional<Profile> m_selectedProfile;
    // Position in the profile manager's list of the chosen user profile; absent for "Camera
    // Default" and when nothing is chosen.
    std::optional<qsizetype> m_selectedPosition;
    bool m_showAddProfile = false;
    QString m_profileName;
    // The profile each picker row stands for; the separator row holds none.
    QList<std::optional<Profile>> m_rows;

    QPushButton* m_saveButton;
    QPushButton* m_updateButton;
    QPushButton* m_deleteButton;
    QComboBox* m_picker;
    QPushButton* m_applyButton;
    QDialog* m_sheet = nullptr;
    QLineEdit* m_nameField = nullptr;
    QPushButton* m_sheetSaveButton = nullptr;
    DeferredRefresh* m_deferredRefresh;
    QSize m_frame;
    QPointer<CameraProfileAssignments> m_assignments;
    // The camera whose controller is watched for changes, compared by address only.
    const CaptureDevice* m_watchedDevice = nullptr;
    const DeviceController* m_watchedController = nullptr;
    QMetaObject::Connection m_controllerConnection;
    bool m_modified = false;
    // Between Apply and the camera's answer the caches still hold the earlier values.
    bool m_applying = false;
};
