#pragma once

#include <QDBusConnection>
#include <QString>

// Owns the application's bundle identifier as a name on the D-Bus session bus for as long as
// this object lives, so that the login launcher sees the application running. Without a
// session bus (or when the name is taken) the application runs all the same.
class ApplicationInstance {
public:
    explicit ApplicationInstance(const QString& bundleIdentifier);
    ApplicationInstance(const QString& bundleIdentifier, const QDBusConnection& bus);
    ~ApplicationInstance();
    ApplicationInstance(const ApplicationInstance&) = delete;
    ApplicationInstance& operator=(const ApplicationInstance&) = delete;

    bool ownsName() const { return m_owned; }
    const QString& bundleIdentifier() const { return m_bundleIdentifier; }

private:
    QString m_bundleIdentifier;
    QDBusConnection m_bus;
    bool m_owned = false;
};
