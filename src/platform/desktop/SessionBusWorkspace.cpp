/*
 * Answers which applications run by listing the names on the session bus, and launches a bundle by
 * starting its executable as a detached process whose working folder is the one that contains the
 * bundle.
 */
#include "platform/desktop/SessionBusWorkspace.h"

#include <QDBusConnectionInterface>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>

Q_LOGGING_CATEGORY(lcWorkspace, "corvane.workspace")

SessionBusWorkspace::SessionBusWorkspace() : SessionBusWorkspace(QDBusConnection::sessionBus()) {}

SessionBusWorkspace::SessionBusWorkspace(const QDBusConnection& bus) : m_bus(bus) {}

QList<std::optional<QString>> SessionBusWorkspace::runningApplications() const
{
    QList<std::optional<QString>> running;
    // A disconnected bus or a failed listing gives an empty list, not an error.
    if (!m_bus.isConnected() || !m_bus.interface())
        return running;
    const QDBusReply<QStringList> names = m_bus.interface()->registeredServiceNames();
    if (!names.isValid()) {
        qCWarning(lcWorkspace) << "cannot list the session bus names:" << names.error().message();
        return running;
    }
    // A unique name still takes an entry, as nullopt, so the list has one entry per listed bus
    // name.
    for (const QString& name : names.value()) {
        // Every connection has a unique name (":1.42"); only well-known names say which
        // application holds them.
        if (name.startsWith(QLatin1Char(':')))
            running.append(std::nullopt);
        else
            running.append(name);
    }
    return running;
}

bool SessionBusWorkspace::launchApplication(const QString& bundlePath, const QStringList& arguments)
{
    const QString executable = bundleExecutable(bundlePath);
    const QFileInfo info(executable);
    // A path that is not an executable regular file answers false without starting anything.
    if (!info.isFile() || !info.isExecutable())
        return false;
    return QProcess::startDetached(executable, arguments, QFileInfo(bundlePath).absolutePath());
}
