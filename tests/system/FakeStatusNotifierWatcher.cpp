/*
 * Plays the tray host's side of the StatusNotifierItem protocol on its own named connection to a
 * given bus. The constructor exports this object at /StatusNotifierWatcher and claims the watcher
 * name, so items that register land in m_items and are announced by a signal. The driving methods
 * reach an item the way a tray does: itemPath turns the registered string into an object path,
 * menuPath reads the item's Menu property from there, and menu, entryId and click build on that
 * menu path with dbusmenu calls. Every outgoing call blocks without serving this thread's event
 * loop, so the item must be served elsewhere.
 */
#include "system/FakeStatusNotifierWatcher.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace {

// Claimed by the constructor and released by the destructor.
const QString kWatcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");
// The path the protocol gives an item that registers by its bus name alone.
const QString kDefaultItemPath = QStringLiteral("/StatusNotifierItem");
// Ten seconds per blocking call; a call that times out comes back as an error reply, which every
// caller treats as failure.
constexpr int kCallTimeoutMs = 10000;

// The layout's entries are (ia{sv}av): id, properties, and the children each as a variant.
void readEntry(const QDBusArgument& argument, FakeStatusNotifierWatcher::MenuEntry& entry)
{
    // Each child variant wraps another (ia{sv}av) structure, read by the same function, so any
    // depth is handled; an empty child array ends the recursion. Begin and end calls must pair in
    // this order.
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        FakeStatusNotifierWatcher::MenuEntry childEntry;
        // The child arrives still marshalled inside the variant, so it is taken out as a
        // QDBusArgument and demarshalled recursively.
        readEntry(child.variant().value<QDBusArgument>(), childEntry);
        entry.children << childEntry;
    }
    argument.endArray();
    argument.endStructure();
}

} // namespace

// Strips every underscore, e.g. "Show _Window" becomes "Show Window"; an entry without a label
// gives an empty string.
QString FakeStatusNotifierWatcher::MenuEntry::label() const
{
    // dbusmenu marks a mnemonic with '_'.
    return properties.value(QStringLiteral("label")).toString().remove(u'_');
}

// Depth-first: each child is compared before its own subtree and before its later siblings, so the
// first match in that order wins. This entry's own label is never compared. The pointer points
// into `children` and stays valid only while this entry is alive and unchanged.
const FakeStatusNotifierWatcher::MenuEntry* FakeStatusNotifierWatcher::MenuEntry::find(const QString& text) const
{
    for (const MenuEntry& child : children) {
        if (child.label() == text)
            return &child;
        if (const MenuEntry* below = child.find(text))
            return below;
    }
    return nullptr;
}

FakeStatusNotifierWatcher::FakeStatusNotifierWatcher(const QString& busAddress)
    : m_bus(QDBusConnection::connectToBus(busAddress, QStringLiteral("corvane-test-tray-host")))
{
    // Short-circuits, so a failed step skips the later ones. ExportAllProperties is what lets an
    // item read the three Q_PROPERTY values through the D-Bus Properties interface.
    m_running = m_bus.isConnected()
        && m_bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                                QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals
                                    | QDBusConnection::ExportAllProperties)
        && m_bus.registerService(kWatcherName);
}

// Gives up the name and the object before closing the named connection, which lets a later watcher
// open a fresh connection under the same name.
FakeStatusNotifierWatcher::~FakeStatusNotifierWatcher()
{
    m_bus.unregisterService(kWatcherName);
    m_bus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    QDBusConnection::disconnectFromBus(QStringLiteral("corvane-test-tray-host"));
}

void FakeStatusNotifierWatcher::RegisterStatusNotifierItem(const QString& service)
{
    // Only ever appended to, so an item that registers twice is listed twice.
    m_items << service;
    emit StatusNotifierItemRegistered(service);
}

void FakeStatusNotifierWatcher::RegisterStatusNotifierHost(const QString&)
{
    // The host's name is ignored; every call announces a host.
    emit StatusNotifierHostRegistered();
}

QString FakeStatusNotifierWatcher::itemPath(const QString& item) const
{
    // A bus name such as ":1.42" maps to "/StatusNotifierItem", while "/Foo" is used as it stands.
    return item.startsWith(u'/') ? item : kDefaultItemPath;
}

qint64 FakeStatusNotifierWatcher::processOf(const QString& busName)
{
    // Asks the bus daemon for the Unix process id behind the connection that owns `busName`. An
    // unknown name or a timeout gives an error reply, and so -1.
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("GetConnectionUnixProcessID"));
    call << busName;
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kCallTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() ? reply.arguments().first().toLongLong() : -1;
}

int FakeStatusNotifierWatcher::entryId(const QString& item, const QString& text)
{
    // Fetches the menu again on each call, so the id reflects the layout at this moment; -1 covers
    // both a missing menu and no matching label.
    const auto root = menu(item);
    const MenuEntry* entry = root ? root->find(text) : nullptr;
    return entry ? entry->id : -1;
}

bool FakeStatusNotifierWatcher::activate(const QString& item)
{
    QDBusMessage call = QDBusMessage::createMethodCall(item, itemPath(item), kItemInterface, QStringLiteral("Activate"));
    // Activate takes the click's screen x and y; 0, 0 is passed. Any non-error reply counts as
    // success.
    call << 0 << 0;
    return m_bus.call(call, QDBus::Block, kCallTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

QString FakeStatusNotifierWatcher::menuPath(const QString& item)
{
    // The item names its menu's path in its Menu property, as a tray reads it.
    QDBusMessage get = QDBusMessage::createMethodCall(item, itemPath(item), QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << kItemInterface << QStringLiteral("Menu");
    const QDBusMessage reply = m_bus.call(get, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Properties.Get returns a variant holding an object path. If the value is not an object path,
    // the unwrap yields an empty path, which callers treat as "no menu".
    return reply.arguments().first().value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
}

std::optional<FakeStatusNotifierWatcher::MenuEntry> FakeStatusNotifierWatcher::menu(const QString& item)
{
    const QString path = menuPath(item);
    if (path.isEmpty())
        return std::nullopt;
    // A tray asks before it shows a menu; the item may fill it in then.
    QDBusMessage aboutToShow = QDBusMessage::createMethodCall(item, path, kMenuInterface, QStringLiteral("AboutToShow"));
    aboutToShow << 0;
    // The reply, which says whether the layout needs updating, is ignored. A failure here does not
    // stop the layout request.
    m_bus.call(aboutToShow, QDBus::Block, kCallTimeoutMs);
    QDBusMessage getLayout = QDBusMessage::createMethodCall(item, path, kMenuInterface, QStringLiteral("GetLayout"));
    // Parent 0 is the root, depth -1 asks for every level, and an empty name list asks for all
    // properties.
    getLayout << 0 << -1 << QStringList();
    const QDBusMessage reply = m_bus.call(getLayout, QDBus::Block, kCallTimeoutMs);
    // The reply is (revision, layout); only the second argument holds the entries.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return std::nullopt;
    MenuEntry root;
    readEntry(reply.arguments().at(1).value<QDBusArgument>(), root);
    return root;
}

bool FakeStatusNotifierWatcher::click(const QString& item, int id)
{
    const QString path = menuPath(item);
    if (path.isEmpty())
        return false;
    QDBusMessage event = QDBusMessage::createMethodCall(item, path, kMenuInterface, QStringLiteral("Event"));
    // Event(id, "clicked", data, timestamp) with data 0 wrapped in a variant and timestamp 0; `id`
    // is usually taken from entryId.
    event << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
    return m_bus.call(event, QDBus::Block, kCallTimeoutMs).type() == QDBusMessage::ReplyMessage;
}
