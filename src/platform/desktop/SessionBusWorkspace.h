#pragma once

#include "platform/desktop/Workspace.h"

#include <QDBusConnection>

// The workspace of the user's desktop session: an application is running when it owns its
// bundle identifier as a name on the D-Bus session bus; launching starts the bundle's
// executable as a detached process, so it outlives whoever launched it.
class SessionBusWorkspace : public Workspace {
public:
    SessionBusWorkspace();
    explicit SessionBusWorkspace(const QDBusConnection& bus);

    // Without a session bus nothing is listed, so every application counts as not running.
    QList<std::optional<QString>> runningApplications() const override;
    bool launchApplication(const QString& bundlePath, const QStringList& arguments) override;

private:
    QDBusConnection m_bus;
};
