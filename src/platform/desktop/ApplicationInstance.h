#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

// Owns the application's bundle identifier as a name on the D-Bus session bus for as long as
// this object lives, so that the login launcher sees the application running, and answers
// org.freedesktop.Application.Activate on the object path made from that name
// (/app/corvane/Corvane), as desktops expect of a unique application.
//
// A second start finds the name taken: activateRunningInstance() asks the owner to bring its
// window forward, and the second process ends, so two instances never drive the same camera.
// Without a session bus the application runs all the same.
class ApplicationInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    explicit ApplicationInstance(const QString& bundleIdentifier, QObject* parent = nullptr);
    ApplicationInstance(const QString& bundleIdentifier, const QDBusConnection& bus, QObject* parent = nullptr);
    ~ApplicationInstance() override;

    bool ownsName() const { return m_owned; }
    // Another process holds the name on a session bus that is there.
    bool nameHeldByAnother() const { return m_bus.isConnected() && !m_owned; }
    const QString& bundleIdentifier() const { return m_bundleIdentifier; }
    // "/app/corvane/Corvane" for "app.corvane.Corvane".
    static QString objectPath(const QString& bundleIdentifier);

    // When another process owns the name: asks it to activate and waits for its answer. True
    // when it answered (this process should end); false without a bus, when this process owns
    // the name, or when the owner does not answer (a stuck or foreign owner: start as usual).
    // The desktop's token for this start (XDG_ACTIVATION_TOKEN on Wayland, DESKTOP_STARTUP_ID on
    // X11) goes with the call as "activation-token" and "desktop-startup-id", so the running
    // window may take the focus this start was granted.
    bool activateRunningInstance();

public slots:
    // The bus method.
    Q_SCRIPTABLE void Activate(const QVariantMap& platformData);

signals:
    // Another start of the application asked for the window; the token it passed, or empty.
    void activationRequested(const QString& activationToken);

private:
    QString m_bundleIdentifier;
    QDBusConnection m_bus;
    bool m_owned = false;
    bool m_objectRegistered = false;
};
