/*
 * Builds the preferences panel from four group boxes: application switches, the selected camera's
 * profile picker, and the read and push rate pickers. Each user edit goes straight into
 * UserSettings or the camera profile assignments. The widgets hold no state of their own:
 * refresh() reads every value back, and a DeferredRefresh watching the settings, manager, profiles
 * and assignments calls it after each change, wherever it was made. Signals are blocked while
 * refresh sets the widgets, so showing a value never writes it back.
 */
#include "views/PreferencesView.h"

#include "model/DevicesManager.h"
#include "settings/CameraProfileAssignments.h"
#include "settings/ProfileManager.h"
#include "settings/UserSettings.h"
#include "views/AccessibleLabel.h"
#include "views/DeferredRefresh.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <array>

namespace {

// Picker row i is rateItems[i], so a row index and a rate map to each other through this table
// alone.
struct RateItem {
    const char* text;
    RefreshSettingsRate rate;
};

// Only the texts are shown; the stored values are the rates.
constexpr std::array<RateItem, 4> rateItems{{
    {QT_TRANSLATE_NOOP("PreferencesView", "Disabled"), RefreshSettingsRate::disabled},
    {QT_TRANSLATE_NOOP("PreferencesView", "Every 0.5 Seconds"), RefreshSettingsRate::halfSecond},
    {QT_TRANSLATE_NOOP("PreferencesView", "Every 1 Second"), RefreshSettingsRate::oneSecond},
    {QT_TRANSLATE_NOOP("PreferencesView", "Every 2 Seconds"), RefreshSettingsRate::twoSeconds},
}};

// Finds the picker row for a rate, e.g. RefreshSettingsRate::halfSecond gives 1; a rate missing
// from the table gives -1, which setCurrentIndex shows as no selection.
int itemFor(RefreshSettingsRate rate)
{
    for (size_t i = 0; i < rateItems.size(); ++i) {
        if (rateItems[i].rate == rate)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

PreferencesView::PreferencesView(QWidget* parent) : PreferencesView(UserSettings::shared(), parent) {}

// Without a manager, profiles or assignments, selectedUniqueID stays empty and the camera picker
// stays disabled on "None".
PreferencesView::PreferencesView(UserSettings& settings, QWidget* parent)
    : PreferencesView(settings, nullptr, nullptr, nullptr, parent)
{
}

PreferencesView::PreferencesView(UserSettings& settings, DevicesManager* manager, ProfileManager* profiles,
                                 CameraProfileAssignments* assignments, QWidget* parent)
    : QWidget(parent)
    , m_settings(&settings)
    , m_manager(manager)
    , m_profiles(profiles)
    , m_assignments(assignments)
    , m_deferredRefresh(new DeferredRefresh(this, [this] { refresh(); }))
{
    // The section builders must run before the connections below, because they are what assign
    // m_openAtLogin, m_readRate and the other widget pointers.
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(applicationSettings());
    stack->addWidget(cameraSettings());
    stack->addWidget(readSettings());
    stack->addWidget(writeSettings());

    // m_settings is a QPointer, so each handler checks it in case the settings object is destroyed
    // before this view.
    connect(m_openAtLogin, &QCheckBox::toggled, this, [this](bool on) {
        if (m_settings)
            m_settings->openAtLogin.set(on);
    });
    connect(m_keepRunning, &QCheckBox::toggled, this, [this](bool on) {
        if (m_settings)
            m_settings->keepRunningInBackground.set(on);
    });
    // activated fires only on a user's pick, not on refresh's setCurrentIndex; the range check
    // keeps the index inside rateItems.
    connect(m_readRate, &QComboBox::activated, this, [this](int index) {
        if (m_settings && index >= 0 && index < static_cast<int>(rateItems.size()))
            m_settings->readRate.set(rateItems[static_cast<size_t>(index)].rate);
    });
    connect(m_writeRate, &QComboBox::activated, this, [this](int index) {
        if (m_settings && index >= 0 && index < static_cast<int>(rateItems.size()))
            m_settings->writeRate.set(rateItems[static_cast<size_t>(index)].rate);
    });

    connect(m_cameraProfile, &QComboBox::activated, this, &PreferencesView::pickCameraProfile);

    // The settings are always watched; the other three only when they were given.
    m_deferredRefresh->watch(settings);
    if (m_manager)
        m_deferredRefresh->watch(*m_manager);
    if (m_profiles)
        m_deferredRefresh->watch(*m_profiles);
    if (m_assignments)
        m_deferredRefresh->watch(*m_assignments);
    // Shows the current values once, before any change has been announced.
    refresh();
}

QGroupBox* PreferencesView::applicationSettings()
{
    auto* box = new QGroupBox(tr("Application"), this);
    auto* row = new QHBoxLayout(box);
    m_openAtLogin = new QCheckBox(tr("Open at login"), box);
    row->addWidget(m_openAtLogin);
    m_keepRunning = new QCheckBox(tr("Keep running in the background"), box);
    row->addWidget(m_keepRunning);
    row->addStretch(1);
    return box;
}

// A setting of one camera, not of the application: its group is named after the camera.
QGroupBox* PreferencesView::cameraSettings()
{
    // Has no title here; refreshCameraProfile sets it to the selected camera's name or "Camera".
    m_cameraGroup = new QGroupBox(this);
    m_cameraGroup->setObjectName(QStringLiteral("cameraGroup"));
    auto* row = new QHBoxLayout(m_cameraGroup);
    // A picker's label has no colon, as the camera picker's: a screen reader speaks it as the
    // picker's name.
    auto* label = new QLabel(tr("Camera profile"), m_cameraGroup);
    label->setToolTip(tr("Applied whenever this camera appears and when the computer wakes."));
    m_cameraProfile = new QComboBox(m_cameraGroup);
    label->setBuddy(m_cameraProfile);
    m_cameraProfile->setAccessibleName(accessibleLabel(label->text()));
    row->addWidget(label);
    row->addStretch(1);
    row->addWidget(m_cameraProfile);
    return m_cameraGroup;
}

QGroupBox* PreferencesView::readSettings()
{
    return rateSection(tr("Read Settings"),
                       tr("Reads the values the camera changes by itself (exposure, white balance, focus)."), m_readRate);
}

QGroupBox* PreferencesView::writeSettings()
{
    return rateSection(tr("Push Settings"), tr("Sends every setting again, for cameras that forget them."),
                       m_writeRate);
}

QGroupBox* PreferencesView::rateSection(const QString& title, const QString& explanation, QComboBox*& picker)
{
    auto* box = new QGroupBox(title, this);
    auto* stack = new QVBoxLayout(box);
    auto* row = new QHBoxLayout;
    // Assigns through the reference, so the call from readSettings fills m_readRate and the call
    // from writeSettings fills m_writeRate.
    picker = new QComboBox(box);
    for (const auto& item : rateItems)
        picker->addItem(tr(item.text));
    // The picker has no label of its own; the group's title names it, the line below says more.
    picker->setAccessibleName(title);
    picker->setAccessibleDescription(explanation);
    row->addWidget(picker);
    row->addStretch(1);
    stack->addLayout(row);
    auto* line = new QLabel(explanation, box);
    line->setObjectName(QStringLiteral("explanation"));
    line->setWordWrap(true);
    stack->addWidget(line);
    return box;
}

void PreferencesView::refresh()
{
    // With the settings object gone, nothing is refreshed, not even the camera picker.
    if (!m_settings)
        return;
    // The switch shows what the preferences hold, so it springs back when the login item could
    // not be registered and the preferences kept the old state.
    {
        const QSignalBlocker blocker(m_openAtLogin);
        m_openAtLogin->setChecked(m_settings->openAtLogin.get());
    }
    {
        const QSignalBlocker blocker(m_keepRunning);
        m_keepRunning->setChecked(m_settings->keepRunningInBackground.get());
    }
    {
        const QSignalBlocker blocker(m_readRate);
        m_readRate->setCurrentIndex(itemFor(m_settings->readRate.get()));
    }
    {
        const QSignalBlocker blocker(m_writeRate);
        m_writeRate->setCurrentIndex(itemFor(m_settings->writeRate.get()));
    }
    refreshCameraProfile();
}

QString PreferencesView::selectedUniqueID() const
{
    if (!m_manager || !m_profiles || !m_assignments)
        return {};
    // Empty when there is no selected device or it has no avDevice.
    const auto& device = m_manager->selectedDevice();
    return device && device->avDevice ? device->avDevice->uniqueID : QString();
}

// Items: "None", "Camera Default", then the saved profiles in their list order; an item's data
// is the choice's stored text (none for "None").
void PreferencesView::refreshCameraProfile()
{
    const QSignalBlocker blocker(m_cameraProfile);
    // Rebuilt on every refresh, so profiles added, renamed or removed elsewhere appear at once.
    m_cameraProfile->clear();
    // Added without data, so its itemData is an invalid QVariant, which pickCameraProfile tells
    // apart from every stored choice.
    m_cameraProfile->addItem(QStringLiteral("None"));
    m_cameraProfile->addItem(QStringLiteral("Camera Default"), *CameraProfileChoice::cameraDefault().toStored());
    if (m_profiles) {
        for (const Profile& profile : m_profiles->profiles.get())
            m_cameraProfile->addItem(profile.name, *CameraProfileChoice::profile(profile.name).toStored());
    }
    const QString uniqueID = selectedUniqueID();
    const auto device = m_manager ? m_manager->selectedDevice() : nullptr;
    // Camera names are shown as they are, never translated.
    m_cameraGroup->setTitle(device ? device->name : tr("Camera"));
    // Disabled, and left on row 0 ("None"), whenever no camera with a unique ID is selected.
    m_cameraProfile->setEnabled(!uniqueID.isEmpty());
    if (uniqueID.isEmpty()) {
        m_cameraProfile->setCurrentIndex(0);
        return;
    }
    const auto stored = m_assignments->effectiveChoice(uniqueID, *m_profiles).toStored();
    // A choice with no stored text shows row 0; stored text that matches no item (findData gives
    // -1) also falls back to row 0.
    const int index = stored ? m_cameraProfile->findData(*stored) : 0;
    m_cameraProfile->setCurrentIndex(index < 0 ? 0 : index);
}

void PreferencesView::pickCameraProfile(int index)
{
    const QString uniqueID = selectedUniqueID();
    // Nothing is written without a selected camera; index is -1 only when the picker is empty.
    if (uniqueID.isEmpty() || index < 0)
        return;
    const QVariant data = m_cameraProfile->itemData(index);
    // The "None" row's invalid data becomes std::nullopt; every other row passes its stored text
    // to fromStored.
    const auto choice = CameraProfileChoice::fromStored(data.isValid() ? std::optional(data.toString()) : std::nullopt);
    m_assignments->setChoice(uniqueID, choice);
}
