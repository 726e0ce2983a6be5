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
#include "views/DisabledMoreView.h"
#include "views/MoreView.h"
#include "views/PreferencesView.h"
#include "views/SegmentedControl.h"
#include "views/SettingsScrollArea.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

SettingsView::SettingsView(DevicesManager& manager, QWidget* parent)
    : SettingsView(manager, UserSettings::shared(), parent)
{
}

SettingsView::SettingsView(DevicesManager& manager, UserSettings& userSettings, QWidget* parent)
    : QGroupBox(tr("Settings"), parent)
    , m_manager(&manager)
    , m_userSettings(userSettings)
    , m_tabs(new SegmentedControl({tr("Basic"), tr("Advanced"), tr("More"), tr("Preferences")}, this))
    , m_cameraStatus(new QLabel(this))
    , m_deferredRefresh(new DeferredRefresh(this, [this] { refresh(); }))
    , m_noControlsLine(new QLabel(this))
    , m_scroll(new SettingsScrollArea(this))
{
    // Four segments of 75 as the three had 100 each, wider where a label needs it.
    m_tabs->setFixedWidth(std::max(300, m_tabs->sizeHint().width()));
    m_tabs->setAccessibleName(title());
    m_tabs->setSelectedIndex(m_currentView - 1);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(panelMargins);
    stack->addWidget(m_tabs, 0, Qt::AlignHCenter);
    // The status lines share one line that is kept while they are hidden: a line coming and
    // going must not make the window jump.
    auto* statusSlot = new QWidget(this);
    auto* statusLines = new QVBoxLayout(statusSlot);
    statusLines->setContentsMargins(0, 0, 0, 0);
    m_cameraStatus->setParent(statusSlot);
    m_cameraStatus->setObjectName(QStringLiteral("cameraStatus"));
    m_cameraStatus->hide();
    statusLines->addWidget(m_cameraStatus, 0, Qt::AlignHCenter);
    m_noControlsLine->setParent(statusSlot);
    m_noControlsLine->setAlignment(Qt::AlignCenter);
    m_noControlsLine->setObjectName(QStringLiteral("noControlsLine"));
    m_noControlsLine->hide();
    statusLines->addWidget(m_noControlsLine);
    m_noControlsLine->setText(tr("Camera not responding"));
    statusSlot->setMinimumHeight(m_noControlsLine->sizeHint().height());
    m_noControlsLine->clear();
    stack->addWidget(statusSlot);
    stack->addWidget(m_scroll);
    m_scroll->setContentHeight(tallestTabHeight());

    connect(m_tabs, &SegmentedControl::segmentPicked, this, &SettingsView::pickTab);
    m_deferredRefresh->watch(manager);
    refresh();
}

SettingsView::~SettingsView()
{
    // The panels go before the camera whose controller they show.
    delete m_scroll->takeWidget();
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
    else if (m_currentView == 3)
        wanted = controller ? Content::More : Content::DisabledMore;

    // While the camera is still being probed its settings show greyed out too, but nothing stands
    // in the way yet: the status line says what is going on instead.
    const bool noControls = (wanted == Content::DisabledBasic || wanted == Content::DisabledAdvanced
                             || wanted == Content::DisabledMore)
                            && device && !device->isProbing();
    refreshNoControlsLine(noControls ? device.get() : nullptr);

    const bool live = wanted == Content::Basic || wanted == Content::Advanced || wanted == Content::More;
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
    case Content::More:
        next = new MoreView(*controller, this);
        break;
    case Content::DisabledMore:
        next = new DisabledMoreView(this);
        break;
    case Content::Preferences:
    case Content::None:
        next = new PreferencesView(m_userSettings, m_manager, &ProfileManager::shared(),
                                   &CameraProfileAssignments::shared(), this);
        break;
    }
    // Refreshes run from the event loop or from the tab control, never from inside the content,
    // so the old content can go at once. The content sits at the top of the area; the room a
    // shorter tab leaves stays empty below it.
    delete m_scroll->takeWidget();
    m_content = next;
    m_shown = wanted;
    m_shownDevice = live ? device : nullptr;
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_content);
    column->addStretch(1);
    m_scroll->setWidget(holder);
    // New widgets join the end of the window's tab order; the window puts them back in place.
    emit contentChanged();
}

void SettingsView::setContentHeightLimit(int limit)
{
    m_scroll->setHeightLimit(limit);
}

void SettingsView::showTab(int view)
{
    if (view < 1 || view > 4)
        return;
    m_tabs->setSelectedIndex(view - 1);
    pickTab(view - 1);
}

// Every tab's content as the user's font lays it out: the live panels have the placeholders'
// rows, so those stand in for a camera this view may not have yet. The "More" tab's length
// depends on the camera: it scrolls within this height rather than set it.
int SettingsView::tallestTabHeight()
{
    int tallest = 0;
    QWidget* samples[] = {new DisabledBasicSettings(this), new DisabledAdvancedView(this),
                          new PreferencesView(m_userSettings, m_manager, &ProfileManager::shared(),
                                              &CameraProfileAssignments::shared(), this)};
    for (QWidget* sample : samples) {
        sample->ensurePolished();
        tallest = std::max(tallest, sample->sizeHint().height());
        delete sample;
    }
    return tallest;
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
