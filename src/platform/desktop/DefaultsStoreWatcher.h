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
// QSettings replaces the file by renaming a new one over it, which ends a watch on the old file,
// so the folder is watched as well and the file is watched again after every change.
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
    // One write shows up as several events (lock file, temporary file, rename); they are
    // gathered into one report.
    QTimer m_settle;
};
