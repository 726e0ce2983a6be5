#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// A stand-in for the desktop's tray host on a private session bus: it owns
// org.kde.StatusNotifierWatcher as KDE's and the AppIndicator extension's hosts do, says a host
// is there, records every item that registers, and reaches an item the way a tray does: its
// Activate (a click on the icon) and its menu through com.canonical.dbusmenu.
//
// Calls from the application reach it while the test serves its event loop (waitUntil does).
class FakeStatusNotifierWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    // One entry of an item's menu: its id, its properties ("label", "type", ...) and its entries.
    struct MenuEntry {
        int id = 0;
        QVariantMap properties;
        QList<MenuEntry> children;

        QString label() const;
        // The first entry below this one (at any depth) labelled `text`, without mnemonic marks.
        const MenuEntry* find(const QString& text) const;
    };

    // Owns the watcher's name on the bus at `busAddress`; isRunning() says whether it could.
    explicit FakeStatusNotifierWatcher(const QString& busAddress);
    ~FakeStatusNotifierWatcher() override;

    bool isRunning() const { return m_running; }
    QStringList registeredItems() const { return m_items; }
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

    // The process that owns this bus name, or -1.
    qint64 processOf(const QString& busName);
    // The id of the entry labelled `text` in the item's menu as it is now, or -1.
    int entryId(const QString& item, const QString& text);
    // org.kde.StatusNotifierItem.Activate on the item: true when the item answered.
    bool activate(const QString& item);
    // The item's whole menu, as com.canonical.dbusmenu.GetLayout hands it to a tray.
    std::optional<MenuEntry> menu(const QString& item);
    // A click on the menu entry with this id: true when the item answered.
    bool click(const QString& item, int id);

public slots:
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString& service);
    Q_SCRIPTABLE void RegisterStatusNotifierHost(const QString& service);

signals:
    Q_SCRIPTABLE void StatusNotifierItemRegistered(const QString& service);
    Q_SCRIPTABLE void StatusNotifierItemUnregistered(const QString& service);
    Q_SCRIPTABLE void StatusNotifierHostRegistered();

private:
    // The object path an item is at: its registration names its bus name or its path.
    QString itemPath(const QString& item) const;
    QString menuPath(const QString& item);

    QDBusConnection m_bus;
    QStringList m_items;
    bool m_running = false;
};
