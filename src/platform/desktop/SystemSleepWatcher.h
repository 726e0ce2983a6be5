#pragma once

#include <QDBusConnection>
#include <QObject>

// Tells when the system has woken from suspend or hibernation, from logind's PrepareForSleep
// signal on the system bus (sent with true before sleeping and false after waking). Cameras lose
// their settings while the machine sleeps (the USB bus is powered down), so this is when a
// camera's own profile is applied again.
//
// Without a system bus (a container, a minimal session) nothing is ever reported and nothing
// else changes. Tests pass a connection to a private bus that a stand-in for logind sends on.
class SystemSleepWatcher : public QObject {
    Q_OBJECT
public:
    explicit SystemSleepWatcher(QObject* parent = nullptr);
    explicit SystemSleepWatcher(const QDBusConnection& bus, QObject* parent = nullptr);

    // Whether the signal is being listened for.
    bool isWatching() const { return m_watching; }

signals:
    void resumed();

private slots:
    void prepareForSleep(bool sleeping);

private:
    QDBusConnection m_bus;
    bool m_watching = false;
};
