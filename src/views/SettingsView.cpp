#include "views/SettingsView.h"

#include "model/DevicesManager.h"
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
    : QGroupBox(QStringLiteral("Settings"), parent)
    , m_manager(&manager)
    , m_userSettings(userSettings)
    , m_tabs(new SegmentedControl({QStringLiteral("Basic"), QStringLiteral("Advanced"), QStringLiteral("Preferences")},
                                  this))
    , m_cameraStatus(new QLabel(this))
    , m_deferredRefresh(new DeferredRefresh(this, [this] { refresh(); }))
{
    m_tabs->setFixedWidth(300);
    m_tabs->setSelectedIndex(m_currentView - 1);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(panelMargins);
    stack->addWidget(m_tabs, 0, Qt::AlignHCenter);
    m_cameraStatus->setObjectName(QStringLiteral("cameraStatus"));
    m_cameraStatus->hide();
    stack->addWidget(m_cameraStatus, 0, Qt::AlignHCenter);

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
        status = QStringLiteral("Reading camera…");
    else if (device && device->io->notResponding())
        status = QStringLiteral("Camera not responding");
    m_cameraStatus->setText(status);
    m_cameraStatus->setVisible(!status.isEmpty());

    Content wanted = Content::Preferences;
    if (m_currentView == 1)
        wanted = controller ? Content::Basic : Content::DisabledBasic;
    else if (m_currentView == 2)
        wanted = controller ? Content::Advanced : Content::DisabledAdvanced;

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
        next = new PreferencesView(m_userSettings, this);
        break;
    }
    // Refreshes run from the event loop or from the tab control, never from inside the content,
    // so the old content can go at once.
    delete m_content;
    m_content = next;
    m_shown = wanted;
    m_shownDevice = live ? device : nullptr;
    layout()->addWidget(m_content);
}
