#include "views/ProfileSelector.h"

#include "model/CameraProfileApplier.h"
#include "model/DevicesManager.h"
#include "settings/CameraProfileAssignments.h"
#include "settings/ProfileManager.h"
#include "views/DeferredRefresh.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QPushButton* plainButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    // In a dialog, Return would press an auto-default button, whichever has the focus; only the
    // sheet's "Save" is pressed by Return.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

ProfileSelector::ProfileSelector(DevicesManager& devicesManager, ProfileManager& profileManager, QWidget* parent)
    : QGroupBox(tr("Profile"), parent)
    , m_devicesManager(&devicesManager)
    , m_profileManager(&profileManager)
    , m_saveButton(plainButton(tr("Save Profile"), this))
    , m_updateButton(plainButton(tr("Update Profile"), this))
    , m_deleteButton(plainButton(tr("Delete Profile"), this))
    , m_picker(new QComboBox(this))
    , m_applyButton(plainButton(tr("Apply"), this))
    , m_deferredRefresh(new DeferredRefresh(this, [this] { refresh(); }))
{
    auto* stack = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (auto* button : {m_saveButton, m_updateButton, m_deleteButton}) {
        // 110 wide unless the label needs more at a large font or in a longer language.
        button->setFixedWidth(std::max(buttonWidth, button->minimumSizeHint().width()));
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    stack->addLayout(buttons);
    // A long profile name is elided in the picker rather than pushing "Apply" out of the box.
    m_picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_picker->setMinimumContentsLength(12);
    m_picker->setAccessibleName(title());
    auto* pickerRow = new QHBoxLayout;
    pickerRow->addWidget(m_picker, 1);
    pickerRow->addWidget(m_applyButton);
    stack->addLayout(pickerRow);

    buildSheet();

    connect(m_saveButton, &QPushButton::clicked, this, &ProfileSelector::saveProfile);
    connect(m_updateButton, &QPushButton::clicked, this, &ProfileSelector::updateProfile);
    connect(m_deleteButton, &QPushButton::clicked, this, &ProfileSelector::deleteProfile);
    connect(m_applyButton, &QPushButton::clicked, this, &ProfileSelector::applyProfile);
    connect(m_picker, &QComboBox::activated, this, &ProfileSelector::chooseRow);

    m_deferredRefresh->watch(devicesManager);
    m_deferredRefresh->watch(profileManager);
    refresh();
}

void ProfileSelector::setAssignments(CameraProfileAssignments* assignments)
{
    m_assignments = assignments;
    if (assignments)
        m_deferredRefresh->watch(*assignments);
    // The selected camera's own profile is shown from now on.
    m_watchedDevice = nullptr;
    refresh();
}

void ProfileSelector::setFrame(const QSize& size)
{
    m_frame = size;
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
}

QSize ProfileSelector::minimumSizeHint() const
{
    return QGroupBox::minimumSizeHint().expandedTo(m_frame);
}

QSize ProfileSelector::sizeHint() const
{
    return m_frame.isValid() ? minimumSizeHint() : QGroupBox::sizeHint();
}

void ProfileSelector::buildSheet()
{
    m_sheet = new QDialog(this);
    m_sheet->setWindowModality(Qt::WindowModal);
    // A question to answer, not a window to keep: a title and a close button only.
    m_sheet->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* stack = new QVBoxLayout(m_sheet);
    stack->addWidget(new QLabel(tr("Please set a name for the new profile"), m_sheet), 0, Qt::AlignHCenter);
    m_nameField = new QLineEdit(m_sheet);
    m_nameField->setPlaceholderText(tr("Profile Name"));
    m_nameField->setAccessibleName(m_nameField->placeholderText());
    m_sheet->setWindowTitle(title());
    stack->addWidget(m_nameField);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_sheetSaveButton = plainButton(tr("Save"), m_sheet);
    m_sheetSaveButton->setDefault(true);
    auto* cancel = plainButton(tr("Cancel"), m_sheet);
    buttons->addWidget(m_sheetSaveButton);
    buttons->addWidget(cancel);
    stack->addLayout(buttons);

    connect(m_nameField, &QLineEdit::textEdited, this, [this](const QString& text) { m_profileName = text; });
    connect(m_sheetSaveButton, &QPushButton::clicked, this, &ProfileSelector::saveSheet);
    connect(cancel, &QPushButton::clicked, this, &ProfileSelector::cancelSheet);
    // Escape or the window's close button end the sheet as "Cancel" does.
    connect(m_sheet, &QDialog::rejected, this, &ProfileSelector::cancelSheet);
}

void ProfileSelector::refresh()
{
    const auto* device = m_devicesManager ? m_devicesManager->selectedDevice().get() : nullptr;
    followSelectedDevice(device);
    const bool uvcAccess = device && device->hasUVCDevice();
    const bool userProfileChosen = m_selectedProfile && !m_selectedProfile->isDefault;

    setEnabled(uvcAccess);
    // The sheet blocks the main window while open; were it disabled with the group box after the
    // camera went away, nothing could close it and the window would stay blocked. So only what
    // needs the camera is disabled, and "Cancel" (or Escape) still ends the sheet. A window may
    // be enabled under a disabled parent.
    m_sheet->setEnabled(true);
    m_nameField->setEnabled(uvcAccess);
    m_sheetSaveButton->setEnabled(uvcAccess);
    m_saveButton->setEnabled(uvcAccess);
    m_updateButton->setEnabled(uvcAccess && userProfileChosen);
    m_deleteButton->setEnabled(userProfileChosen);

    const QList<Profile> profiles = m_profileManager ? m_profileManager->profiles.get() : QList<Profile>{};
    const QSignalBlocker blocker(m_picker);
    m_picker->clear();
    m_rows.clear();
    m_picker->addItem(tr("Camera Default"));
    m_rows.append(Profile::cameraDefault());
    m_picker->insertSeparator(1);
    m_rows.append(std::nullopt);
    for (const auto& profile : profiles) {
        m_picker->addItem(profile.name);
        m_rows.append(profile);
    }

    m_applyButton->setEnabled(m_selectedProfile.has_value());
    const int row = rowOfChoice();
    m_modified = !m_applying && row >= 0 && differsFromChoice(device);
    if (m_modified)
        m_picker->setItemText(row, tr("%1 (modified)").arg(m_picker->itemText(row)));
    m_picker->setCurrentIndex(row);
}

void ProfileSelector::followSelectedDevice(const CaptureDevice* device)
{
    // The values shown as "(modified)" or not are the controller's; it comes once the camera has
    // been probed, so the connection follows the controller, not only the camera.
    const DeviceController* controller = device ? device->controller.get() : nullptr;
    if (controller != m_watchedController) {
        disconnect(m_controllerConnection);
        m_controllerConnection = {};
        m_watchedController = controller;
        if (controller)
            m_controllerConnection = connect(controller, &ObservableObject::objectWillChange, m_deferredRefresh,
                                             &DeferredRefresh::schedule);
    }
    if (device == m_watchedDevice)
        return;
    m_watchedDevice = device;
    if (device)
        chooseOwnProfile(*device);
}

// A camera gets its own profile when it appears; that profile is the one in use.
void ProfileSelector::chooseOwnProfile(const CaptureDevice& device)
{
    if (!m_assignments || !m_profileManager || !device.avDevice)
        return;
    const CameraProfileChoice choice = m_assignments->effectiveChoice(device.avDevice->uniqueID, *m_profileManager);
    if (choice.kind == CameraProfileChoice::Kind::cameraDefault) {
        m_selectedProfile = Profile::cameraDefault();
        m_selectedPosition.reset();
    } else if (choice.kind == CameraProfileChoice::Kind::profile) {
        if (const auto profile = m_profileManager->profileNamed(choice.profileName)) {
            m_selectedProfile = profile;
            m_selectedPosition = m_profileManager->profiles.get().indexOf(*profile);
        }
    }
}

bool ProfileSelector::differsFromChoice(const CaptureDevice* device)
{
    if (!device || !device->controller || !m_selectedProfile)
        return false;
    const DeviceController& controller = *device->controller;
    if (m_selectedProfile->isDefault)
        return !CameraProfileApplier::refusedSettings(controller, CameraProfileApplier::defaultSettings(controller)).isEmpty();
    const qsizetype position = chosenPosition();
    const Profile& chosen = position >= 0 ? m_profileManager->profiles.get()[position] : *m_selectedProfile;
    // The comparison leaves out what automatic modes hold and what the profile does not know.
    return chosen.settings && !CameraProfileApplier::refusedSettings(controller, *chosen.settings).isEmpty();
}

// The user profile chosen is the one at the chosen position while that position still holds a
// profile of its name. Were the list changed elsewhere under the choice, the choice follows its
// name to the first profile that has it.
qsizetype ProfileSelector::chosenPosition()
{
    if (!m_selectedProfile || m_selectedProfile->isDefault || !m_profileManager)
        return -1;
    const QList<Profile>& profiles = m_profileManager->profiles.get();
    if (m_selectedPosition && *m_selectedPosition < profiles.size() && profiles[*m_selectedPosition] == *m_selectedProfile)
        return *m_selectedPosition;
    const qsizetype position = profiles.indexOf(*m_selectedProfile);
    m_selectedPosition = position >= 0 ? std::optional<qsizetype>(position) : std::nullopt;
    return position;
}

int ProfileSelector::rowOfChoice()
{
    if (!m_selectedProfile)
        return -1;
    // "Camera Default" is the first row; a user profile called "Camera Default" is not it.
    if (m_selectedProfile->isDefault)
        return 0;
    constexpr int firstProfileRow = 2;
    const qsizetype position = chosenPosition();
    return position >= 0 ? int(position) + firstProfileRow : -1;
}

void ProfileSelector::setShowAddProfile(bool show)
{
    m_showAddProfile = show;
    if (show) {
        m_nameField->setText(m_profileName);
        m_sheet->open();
    } else {
        m_sheet->hide();
    }
}

void ProfileSelector::chooseRow(int row)
{
    constexpr int firstProfileRow = 2;
    if (row >= 0 && row < m_rows.size() && m_rows[row]) {
        m_selectedProfile = m_rows[row];
        m_selectedPosition = row >= firstProfileRow ? std::optional<qsizetype>(row - firstProfileRow) : std::nullopt;
    }
    refresh();
}

void ProfileSelector::saveProfile()
{
    setShowAddProfile(true);
}

void ProfileSelector::updateProfile()
{
    if (!m_selectedProfile || m_selectedProfile->isDefault || !m_devicesManager || !m_profileManager)
        return;
    const auto& device = m_devicesManager->selectedDevice();
    if (!device || !device->controller)
        return;
    const qsizetype position = chosenPosition();
    if (position < 0)
        return;
    // Stored once the camera has answered the user's last change, which may still wait for a
    // slow camera: the profile holds what the user chose, not the value before it.
    device->controller->whenAnswered(
        [self = QPointer<ProfileSelector>(this), position, updated = *m_selectedProfile](const DeviceSettings& settings) {
            if (!self || !self->m_profileManager)
                return;
            self->m_profileManager->updateProfileAt(position, updated, settings);
            // The chosen copy follows, so that "Apply" uses what was just stored.
            if (self->m_selectedProfile && self->m_selectedProfile->name == updated.name)
                self->m_selectedProfile = Profile(updated.name, settings);
            self->refresh();
        });
}

void ProfileSelector::deleteProfile()
{
    if (!m_selectedProfile || !m_profileManager)
        return;
    const qsizetype position = chosenPosition();
    if (position >= 0)
        m_profileManager->deleteProfileAt(position, *m_selectedProfile);
    m_selectedProfile.reset();
    m_selectedPosition.reset();
    refresh();
}

void ProfileSelector::applyProfile()
{
    if (!m_selectedProfile || !m_devicesManager)
        return;
    const auto& device = m_devicesManager->selectedDevice();
    if (!device || !device->controller)
        return;
    DeviceController& controller = *device->controller;
    // The chosen row as the list holds it now; the copy where the row has gone.
    const qsizetype position = chosenPosition();
    const Profile chosen = position >= 0 ? m_profileManager->profiles.get()[position] : *m_selectedProfile;
    // The passes change values inside the property objects and announce nothing; once the camera
    // has answered, the panels over this controller must show the applied values.
    QPointer<DeviceController> applied = &controller;
    QPointer<ProfileSelector> self = this;
    m_applying = true;
    const auto announce = [applied, self] {
        if (self)
            self->m_applying = false;
        if (applied)
            emit applied->objectWillChange();
    };
    if (chosen.settings)
        controller.apply(*chosen.settings, announce);
    else
        controller.resetToDefaults(announce);
}

void ProfileSelector::saveSheet()
{
    if (!m_devicesManager || !m_profileManager)
        return;
    const auto& device = m_devicesManager->selectedDevice();
    if (!device || !device->controller)
        return; // the sheet stays open
    // As for Update: stored once the camera has answered the user's last change.
    device->controller->whenAnswered([self = QPointer<ProfileSelector>(this), name = m_profileName](const DeviceSettings& settings) {
        if (!self || !self->m_profileManager)
            return;
        self->m_profileManager->addProfile(name, settings);
        // The profile just saved is the one in use; it is the last of the list.
        const QList<Profile>& profiles = self->m_profileManager->profiles.get();
        if (!profiles.isEmpty() && profiles.last() == Profile(name, settings)) {
            self->m_selectedProfile = profiles.last();
            self->m_selectedPosition = profiles.size() - 1;
        }
        self->refresh();
    });
    setShowAddProfile(false);
    m_profileName.clear();
    m_nameField->clear();
}

void ProfileSelector::cancelSheet()
{
    if (m_showAddProfile)
        setShowAddProfile(false);
}
