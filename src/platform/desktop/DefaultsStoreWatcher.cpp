/*
 * Turns file-system events on the defaults database and its folder into one changed() per burst:
 * each event restarts a single-shot timer, and only once events stop for kSettleMs does
 * reportChange re-watch the file, sync the store and emit.
 */
#include "platform/desktop/DefaultsStoreWatcher.h"

#include "platform/desktop/DefaultsStore.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr int kSettleMs = 50;

} // namespace

DefaultsStoreWatcher::DefaultsStoreWatcher(DefaultsStore& store, QObject* parent)
    : QObject(parent), m_store(store)
{
    const QFileInfo file(m_store.fileName());
    // The folder may not exist before the first write; watching it needs it.
    QDir().mkpath(file.absolutePath());
    m_watcher.addPath(file.absolutePath());
    watchFile();

    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &DefaultsStoreWatcher::noteChange);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &DefaultsStoreWatcher::noteChange);
    connect(&m_settle, &QTimer::timeout, this, &DefaultsStoreWatcher::reportChange);
}

void DefaultsStoreWatcher::noteChange()
{
    // Restarting a running single-shot timer pushes the report back, so a burst of events yields
    // one report 50 ms after its last event.
    m_settle.start();
}

void DefaultsStoreWatcher::reportChange()
{
    watchFile();
    m_store.sync();
    emit changed();
}

void DefaultsStoreWatcher::watchFile()
{
    const QString path = m_store.fileName();
    if (QFileInfo::exists(path) && !m_watcher.files().contains(path))
        m_watcher.addPath(path);
}
