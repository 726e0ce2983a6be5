#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

class DefaultsStore;

// Tells when another program (corvanectl, or a second copy of the store's user) has written the
// defaults store's file. The store is re-read (sync) before changed() is emitted, so a handler
// reads what the file now holds. The process's own writes are reported too; a handler compares
// before it announces anything.
//
// SQLite changes the database file in place, so a watch on the file sees every commit. The
// folder is watched as well: the file appears there at the first save of a new user's settings
// (and is then watched too), and each commit makes and deletes its journal there.
class DefaultsStoreWatcher : public QObject {
    Q_OBJECT
public:
    explicit DefaultsStoreWatcher(DefaultsStore& store, QObject* parent = nullptr);

signals:
    void changed();

private:
    void noteChange();
    void reportChange();
    void watchFile();

    DefaultsStore& m_store;
    QFileSystemWatcher m_watcher;
    // One commit shows up as several events (the journal made and deleted, the file written);
    // they are gathered into one report.
    QTimer m_settle;
};
