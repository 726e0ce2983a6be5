#include "platform/desktop/SystemSleepWatcher.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcSleep, "corvane.sleep")

const QString kLogindService = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");

} // namespace

SystemSleepWatcher::SystemSleepWatcher(QObject* parent) : SystemSleepWatcher(QDBusConnection::systemBus(), parent) {}

SystemSleepWatcher::SystemSleepWatcher(const QDBusConnection& bus, QObject* parent) : QObject(parent), m_bus(bus)
{
    if (!m_bus.isConnected()) {
        qCInfo(lcSleep) << "no system bus; cameras' own profiles are not applied again after a suspend";
        return;
    }
    // QtDBus connects bus signals only by slot signature. Naming the service makes the bus
    // deliver the signal only from whoever owns logind's name, not from any peer that sends one.
    m_watching = m_bus.connect(kLogindService, kLogindPath, kLogindManager, QStringLiteral("PrepareForSleep"), this,
                               SLOT(prepareForSleep(bool)));
}

void SystemSleepWatcher::prepareForSleep(bool sleeping)
{
    if (!sleeping)
        emit resumed();
}
