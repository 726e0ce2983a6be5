#include "views/SettingsView.h"

#include "model/DevicesManager.h"
#include "settings/CameraProfileAssignments.h"
#include "settings/ProfileManager.h"
#include "settings/UserSettings.h"
#include "views/AdvancedView.h"
#include "views/BasicSettings.h"
#include "views/ControllerPanel.h"
#include "views/DeferredRefresh.h"
#include "views/DisabledAdvancedView.h"
#include "views/DisabledBasicSettings.h"
#include "views/PreferencesView.h"
#include "views/SegmentedControl.h"

#include <QLabel>
#include <QVBoxLayout>

SettingsView::SettingsView(DevicesManager& manager, QWidget* parent)
    : SettingsView(manager, UserSettings::shared(), parent)
{
}

SettingsView::SettingsView(DevicesManager& manager, UserSettings& userSettings, QWidget* parent)
    : QGroupBox(tr("Settings"), parent)
    , m_manager(&manager)
    , m_userSettings(userSettings)
    , m_tabs(new SegmentedControl({tr("Basic"), tr("Advanced"), tr("Preferences")}, this))
    , m_cameraStatus(new QLabel(this))
    , m_deferredRefresh(new DeferredRefresh(this, [this] { refresh(); }))
    , m_noControlsLine(new QLabel(this))
{
    m_tabs->setFixedWidth(300);
    m_tabs->setAccessibleName(title());
    m_tabs->setSelectedIndex(m_currentView - 1);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(panelMargins);
    stack->addWidget(m_tabs, 0, Qt::AlignHCenter);
    m_cameraStatus->setObjectName(QStringLiteral("cameraStatus"));
    m_cameraStatus->hide();
    stack->addWidget(m_cameraStatus, 0, Qt::AlignHCenter);
    m_noControlsLine->setAlignment(Qt::AlignCenter);
    m_noControlsLine->setObjectName(QStringLiteral("noControlsLine"));
    m_noControlsLine->hide();
    stack->addWidget(m_noControlsLine);

    connect(m_tabs, &SegmentedControl::segmentPicked, this, &SettingsView::pickTab);
    m_deferredRefresh->watch(manager);
    refresh();
}

SettingsView::~SettingsView()
{
    // The panels go before the camera whose controller they show.
    delete m_content;
}

std::shared_ptr<CaptureDevice> SettingsView::captureDevice() const
{
    return m_manager ? m_manager->selectedDevice() : nullptr;
}

void SettingsView::pickTab(int index)
{
    m_currentView = index + 1;
    refresh();
}

void SettingsView::refresh()
{
    const std::shared_ptr<CaptureDevice> device = captureDevice();
    DeviceController* controller = device ? device->controller.get() : nullptr;

    QString status;
    if (device && device->isProbing())
        status = tr("Reading camera…");
    else if (device && device->notResponding())
        status = tr("Camera not responding");
    m_cameraStatus->setText(status);
    m_cameraStatus->setVisible(!status.isEmpty());

    Content wanted = Content::Preferences;
    if (m_currentView == 1)
        wanted = controller ? Content::Basic : Content::DisabledBasic;
    else if (m_currentView == 2)
        wanted = controller ? Content::Advanced : Content::DisabledAdvanced;

    // While the camera is still being probed its settings show greyed out too, but nothing stands
    // in the way yet: the status line says what is going on instead.
    const bool noControls = (wanted == Content::DisabledBasic || wanted == Content::DisabledAdvanced) && device
                            && !device->isProbing();
    refreshNoControlsLine(noControls ? device.get() : nullptr);

    const bool live = wanted == Content::Basic || wanted == Content::Advanced;
    const bool sameCamera = m_shownDevice.get() == device.get();
    if (wanted == m_shown && (!live || sameCamera))
        return; // the live panels refresh themselves from their controller

    QWidget* next = nullptr;
    switch (wanted) {
    case Content::Basic:
        next = new BasicSettings(*controller, this);
        break;
    case Content::DisabledBasic:
        next = new DisabledBasicSettings(this);
        break;
    case Content::Advanced:
        next = new AdvancedView(*controller, this);
        break;
    case Content::DisabledAdvanced:
        next = new DisabledAdvancedView(this);
        break;
    case Content::Preferences:
    case Content::None:
        next = new PreferencesView(m_userSettings, m_manager, &ProfileManager::shared(),
                                   &CameraProfileAssignments::shared(), this);
        break;
    }
    // Refreshes run from the event loop or from the tab control, never from inside the content,
    // so the old content can go at once.
    delete m_content;
    m_content = next;
    m_shown = wanted;
    m_shownDevice = live ? device : nullptr;
    layout()->addWidget(m_content);
    // New widgets join the end of the window's tab order; the window puts them back in place.
    emit contentChanged();
}

void SettingsView::refreshNoControlsLine(const CaptureDevice* device)
{
    // Greyed panels alone leave the user guessing; one short line says what stands in the way,
    // and its tooltip what to do about it where there is something to do.
    if (!device) {
        m_noControlsLine->hide();
        return;
    }
    switch (device->uvcFailure.value_or(UVCError::Reason::notUVC)) {
    case UVCError::Reason::notUVC:
        m_noControlsLine->setText(tr("Not a UVC camera: no picture controls."));
        m_noControlsLine->setToolTip(QString());
        break;
    case UVCError::Reason::noAccess:
        m_noControlsLine->setText(tr("No access to this camera's device."));
        m_noControlsLine->setToolTip(tr("Your user needs read and write access to the camera's video device; "
                                        "on Debian, membership of the video group."));
        break;
    case UVCError::Reason::controlsUnreachable:
        m_noControlsLine->setText(tr("The camera's UVC controls cannot be reached."));
        m_noControlsLine->setToolTip(QString());
        break;
    }
    m_noControlsLine->show();
}
