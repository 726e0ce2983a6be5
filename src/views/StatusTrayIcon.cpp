#include "views/StatusTrayIcon.h"

#include "model/CameraProfileApplier.h"
#include "model/CaptureDevice.h"
#include "model/DevicesManager.h"
#include "settings/ProfileManager.h"
#include "settings/UserSettings.h"
#include "views/AppDelegate.h"
#include "views/DeferredRefresh.h"

#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

StatusTrayIcon::StatusTrayIcon(AppDelegate& delegate, UserSettings& settings, DevicesManager& manager,
                               ProfileManager& profiles, CameraProfileApplier& applier, QObject* parent)
    : QObject(parent)
    , m_delegate(delegate)
    , m_settings(settings)
    , m_manager(manager)
    , m_profiles(profiles)
    , m_applier(applier)
    , m_menu(std::make_unique<QMenu>())
    , m_icon(new QSystemTrayIcon(this))
{
    // The theme's icon where the desktop has one under our identifier (a packaged install), the
    // built-in one otherwise.
    m_icon->setIcon(QIcon::fromTheme(QStringLiteral(CORVANE_BUNDLE_ID), QIcon(QStringLiteral(":/corvane.png"))));
    m_icon->setToolTip(QStringLiteral("Corvane"));
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // The context menu's own click opens the menu, not the window.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            m_delegate.bringWindowToFront();
    });

    // The cameras and profiles change while the icon is up; the menu follows once each change
    // is stored.
    auto* menuRefresh = new DeferredRefresh(this, [this] { rebuildMenu(); });
    menuRefresh->watch(m_manager);
    menuRefresh->watch(m_profiles);
    auto* visibilityRefresh = new DeferredRefresh(this, [this] { updateVisibility(); });
    visibilityRefresh->watch(m_settings);

    rebuildMenu();
    updateVisibility();
}

StatusTrayIcon::~StatusTrayIcon()
{
    // The icon goes off the bus before the menu it exports.
    delete m_icon;
}

void StatusTrayIcon::updateVisibility()
{
    m_icon->setVisible(m_settings.keepRunningInBackground.get());
}

QStringList StatusTrayIcon::menuContents() const
{
    QStringList contents;
    for (const auto& device : m_manager.devices.get()) {
        if (device->controller || device->isProbing())
            contents << (device->avDevice ? device->avDevice->uniqueID : QString()) + u'\n' + device->name;
    }
    contents << QString();
    for (const Profile& profile : m_profiles.profiles.get()) {
        if (profile.settings)
            contents << profile.name;
    }
    return contents;
}

void StatusTrayIcon::rebuildMenu()
{
    // The manager also announces every change of the selection. A tray shows a menu by the ids of
    // its entries, which a rebuild renews, so the menu is rebuilt only when what it lists changed.
    const QStringList contents = menuContents();
    if (m_menuBuilt && contents == m_menuContents)
        return;
    m_menuBuilt = true;
    m_menuContents = contents;
    m_menu->clear();
    connect(m_menu->addAction(tr("Open Corvane")), &QAction::triggered, this, [this] { m_delegate.bringWindowToFront(); });
    m_menu->addSeparator();
    for (const auto& device : m_manager.devices.get()) {
        // Cameras without UVC access have nothing a profile could change; one still being probed
        // is offered, and served once its probe is done.
        if (!device->controller && !device->isProbing())
            continue;
        QMenu* cameraMenu = m_menu->addMenu(device->name);
        const std::weak_ptr<CaptureDevice> camera = device;
        auto offer = [this, cameraMenu, camera](const QString& text, const CameraProfileChoice& choice) {
            connect(cameraMenu->addAction(text), &QAction::triggered, this, [this, camera, choice] {
                // The camera may have gone while the menu was open.
                if (const auto device = camera.lock())
                    m_applier.apply(*device, choice);
            });
        };
        offer(tr("Camera Default"), CameraProfileChoice::cameraDefault());
        for (const Profile& profile : m_profiles.profiles.get()) {
            if (profile.settings)
                offer(profile.name, CameraProfileChoice::profile(profile.name));
        }
    }
    m_menu->addSeparator();
    QAction* quit = m_menu->addAction(tr("Quit"));
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, this, [this] { m_delegate.requestTermination(); });
}
