#include "platform/desktop/ApplicationInstance.h"

#include <QDBusConnectionInterface>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcInstance, "corvane.instance")

ApplicationInstance::ApplicationInstance(const QString& bundleIdentifier)
    : ApplicationInstance(bundleIdentifier, QDBusConnection::sessionBus())
{
}

ApplicationInstance::ApplicationInstance(const QString& bundleIdentifier, const QDBusConnection& bus)
    : m_bundleIdentifier(bundleIdentifier), m_bus(bus)
{
    if (!m_bus.isConnected()) {
        qCInfo(lcInstance) << "no session bus; running without announcing" << m_bundleIdentifier;
        return;
    }
    m_owned = m_bus.registerService(m_bundleIdentifier);
    if (!m_owned)
        qCInfo(lcInstance) << "the session bus name" << m_bundleIdentifier << "is held by another instance";
}

ApplicationInstance::~ApplicationInstance()
{
    if (m_owned)
        m_bus.unregisterService(m_bundleIdentifier);
}
