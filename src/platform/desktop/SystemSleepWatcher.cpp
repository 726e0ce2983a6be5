#include "platform/desktop/SystemSleepWatcher.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcSleep, "corvane.sleep")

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
    // QtDBus connects bus signals only by slot signature. Any sender is accepted: a peer that
    // fakes the signal only makes the cameras' own profiles be applied once more.
    m_watching = m_bus.connect(QString(), kLogindPath, kLogindManager, QStringLiteral("PrepareForSleep"), this,
                               SLOT(prepareForSleep(bool)));
}

void SystemSleepWatcher::prepareForSleep(bool sleeping)
{
    if (!sleeping)
        emit resumed();
}
