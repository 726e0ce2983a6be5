#include "platform/desktop/ApplicationInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcInstance, "corvane.instance")

namespace {

const QString kApplicationInterface = QStringLiteral("org.freedesktop.Application");

// Long enough for a running instance busy with a slow camera request on its main thread to
// answer; a second start that waits longer than this starts on its own.
constexpr int kActivateTimeoutMs = 10000;

} // namespace

ApplicationInstance::ApplicationInstance(const QString& bundleIdentifier, QObject* parent)
    : ApplicationInstance(bundleIdentifier, QDBusConnection::sessionBus(), parent)
{
}

ApplicationInstance::ApplicationInstance(const QString& bundleIdentifier, const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bundleIdentifier(bundleIdentifier), m_bus(bus)
{
    if (!m_bus.isConnected()) {
        qCInfo(lcInstance) << "no session bus; running without announcing" << m_bundleIdentifier;
        return;
    }
    // The object first, so that whoever sees the name can call it at once.
    m_objectRegistered = m_bus.registerObject(objectPath(m_bundleIdentifier), this, QDBusConnection::ExportScriptableSlots);
    m_owned = m_bus.registerService(m_bundleIdentifier);
    if (!m_owned) {
        qCInfo(lcInstance) << "the session bus name" << m_bundleIdentifier << "is held by another instance";
        if (m_objectRegistered)
            m_bus.unregisterObject(objectPath(m_bundleIdentifier));
        m_objectRegistered = false;
    }
}

ApplicationInstance::~ApplicationInstance()
{
    if (m_objectRegistered)
        m_bus.unregisterObject(objectPath(m_bundleIdentifier));
    if (m_owned)
        m_bus.unregisterService(m_bundleIdentifier);
}

QString ApplicationInstance::objectPath(const QString& bundleIdentifier)
{
    QString path = QLatin1Char('/') + bundleIdentifier;
    path.replace(QLatin1Char('.'), QLatin1Char('/'));
    path.replace(QLatin1Char('-'), QLatin1Char('_'));
    return path;
}

bool ApplicationInstance::activateRunningInstance()
{
    if (!m_bus.isConnected() || m_owned)
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(m_bundleIdentifier, objectPath(m_bundleIdentifier),
                                                       kApplicationInterface, QStringLiteral("Activate"));
    QVariantMap platformData;
    const QString activationToken = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    const QString startupId = qEnvironmentVariable("DESKTOP_STARTUP_ID");
    if (!activationToken.isEmpty())
        platformData.insert(QStringLiteral("activation-token"), activationToken);
    if (!startupId.isEmpty())
        platformData.insert(QStringLiteral("desktop-startup-id"), startupId);
    call << platformData;
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kActivateTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCInfo(lcInstance).noquote() << "the instance holding" << m_bundleIdentifier
                                     << "did not answer; starting anyway:" << reply.errorMessage();
        return false;
    }
    // The token is good for one activation, now the running instance's.
    qunsetenv("XDG_ACTIVATION_TOKEN");
    qunsetenv("DESKTOP_STARTUP_ID");
    return true;
}

void ApplicationInstance::Activate(const QVariantMap& platformData)
{
    // Only the Wayland token is of use here: X11 window managers need none to let a window that
    // asks be activated.
    emit activationRequested(platformData.value(QStringLiteral("activation-token")).toString());
}
