#pragma once

#include <QObject>
#include <QStringList>

#include <memory>

class AppDelegate;
class CameraProfileApplier;
class DevicesManager;
class ProfileManager;
class QMenu;
class QSystemTrayIcon;
class UserSettings;

// The icon in the desktop's tray while "Keep running in the background" is on, so a Corvane
// without a window can still be reached: its menu opens the window ("Open Corvane"), gives a
// camera one of the saved profiles or its own defaults now (one submenu per camera), and quits.
// Clicking the icon opens the window too.
//
// Qt speaks the StatusNotifierItem protocol on the session bus where a tray host runs (KDE, GNOME
// with the AppIndicator extension); without one the icon simply does not appear, and the
// desktop's launcher still opens the window through the second-start path.
class StatusTrayIcon : public QObject {
    Q_OBJECT
public:
    // Everything given must outlive this object.
    StatusTrayIcon(AppDelegate& delegate, UserSettings& settings, DevicesManager& manager, ProfileManager& profiles,
                   CameraProfileApplier& applier, QObject* parent = nullptr);
    ~StatusTrayIcon() override;

    QSystemTrayIcon* icon() const { return m_icon; }
    QMenu* menu() const { return m_menu.get(); }

private:
    void rebuildMenu();
    void updateVisibility();
    // What the menu lists: each camera's identity and name, then the profiles' names.
    QStringList menuContents() const;

    AppDelegate& m_delegate;
    UserSettings& m_settings;
    DevicesManager& m_manager;
    ProfileManager& m_profiles;
    CameraProfileApplier& m_applier;
    // A menu has no QObject parent to own it; the icon only points at it.
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon* m_icon;
    QStringList m_menuContents;
    bool m_menuBuilt = false;
};
