#pragma once

#include "foundation/Published.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <sys/types.h>

class QSqlError;

#include <functional>
#include <map>
#include <optional>
#include <utility>

// The user's defaults database: typed values under string keys, kept in an SQLite database
// ($XDG_CONFIG_HOME/Corvane/Corvane.db) through Qt Sql, one row per key, each value with its
// kind (a number stays a number, binary data stays binary data). standard() is the
// application's store; tests point it at a file of their own with useFile(), so no test
// touches the real user's settings.
//
// Every write reaches the file at once, as one SQLite transaction, and answers whether it did.
// SQLite commits atomically: a write that cannot be completed (a full disk, a read-only folder)
// is an error and the file keeps its previous contents whole; a process killed in the middle
// of a save leaves the old or the new contents. The first failure is published in
// writeFailure, with a reason the user can act on, and stays for the run. A value that could
// not be saved is still held for the run and goes out again with the next write.
//
// The application and corvanectl share the file, each with a store of its own: sync() takes in
// what another program committed, and updateExclusively() runs a read-modify-write under
// SQLite's write lock.
//
// A database found unreadable (not a database, or damaged) is never written over: it is kept
// aside as <file>.unreadable-<date-time> and the store starts empty. The store of an older
// Corvane, an INI file beside the database (Corvane.ini), is taken over once, at the first
// start that finds no database, and kept as Corvane.ini.bak.
class DefaultsStore {
public:
    explicit DefaultsStore(const QString& databasePath);
    ~DefaultsStore();
    DefaultsStore(const DefaultsStore&) = delete;
    DefaultsStore& operator=(const DefaultsStore&) = delete;

    static DefaultsStore& standard();
    // Points standard() at this database file from now on (tests).
    static void useFile(const QString& databasePath);

    bool contains(const QString& key) const;
    QVariant object(const QString& key) const; // invalid when absent

    // Text is read as a boolean when it is true/false/yes/no (any case) or a number (non-zero is
    // true), and as a number when QString::toDouble takes it or it is one of those words. (An
    // older Corvane's INI file held every number and boolean as text.)
    bool boolForKey(const QString& key) const;      // false when absent or not a boolean
    double doubleForKey(const QString& key) const;  // 0 when absent or not a number
    std::optional<QString> stringForKey(const QString& key) const; // text, or a number's text
    std::optional<QByteArray> dataForKey(const QString& key) const; // only a value stored as binary data

    // Each write answers whether the value reached the file. Inside updateExclusively()'s change
    // a write joins the update's transaction and answers true; the update answers for it.
    bool setBool(const QString& key, bool value);
    bool setDouble(const QString& key, double value);
    bool setString(const QString& key, const QString& value);
    bool setData(const QString& key, const QByteArray& value);
    // Stores a value as object() returned it, keeping its kind (binary data stays binary).
    bool setObject(const QString& key, const QVariant& value);
    bool remove(const QString& key);

    // Why the store cannot be saved, from its first failed write on; absent while it can.
    Published<std::optional<QString>> writeFailure;

    // Takes in what another program committed since this store last read the file; costs one
    // small query when nothing changed.
    void sync();
    QString fileName() const;

    // Runs `change` inside one transaction that holds SQLite's write lock from a fresh read of
    // the file to the commit of `change`'s writes. A value that holds a whole list (the
    // profiles) is rewritten whole, so two programs sharing the file (the application and
    // corvanectl) must each start from what the other last wrote, or one would put back a list
    // without the other's change. False, with `change` not run, when another program holds the
    // lock for longer than a read-modify-write takes; false after running it when its writes
    // could not be committed (the file then holds what it held before). Where no lock can be
    // made at all (a folder that cannot be written, a read-only file) `change` runs unlocked: it
    // then holds for this run only, and the store's writeFailure says why.
    bool updateExclusively(const std::function<void()>& change);

private:
    enum class Begun { yes, busy, unwritable };
    enum class ReadResult { read, unreadable, failed };

    void load();
    void close();
    bool open(bool create);
    ReadResult readAll();
    bool refreshIfChanged();
    void keepUnreadableAside();
    void takeOverIniFile(const QString& iniPath);
    QVariant value(const QString& key) const;
    bool write(const QString& key, const QVariant& value);
    bool save(const std::optional<std::pair<QString, QVariant>>& newValue = std::nullopt);
    Begun begin();
    bool commitUnsaved();
    bool writeUnsavedAndCommit();
    void keepIniFileAsBackup();
    bool noteError(const QSqlError& error);
    void rollBack();
    void removeIfNeverCommitted();
    void noteFailure(const QString& reason);
    QString describeFailure(int sqliteCode) const;

    QString m_path;
    const QString m_connectionName;
    bool m_open = false;
    // What the file held when last read, with this store's own commits since.
    std::map<QString, QVariant> m_stored;
    // Writes not (yet) in the file, ahead of m_stored; an invalid QVariant is a removal.
    std::map<QString, QVariant> m_unsaved;
    // SQLite's count of other connections' commits, as of the last read.
    std::optional<qint64> m_dataVersion;
    // Which file the connection has open, to notice one put in its place.
    dev_t m_device = 0;
    ino_t m_inode = 0;
    bool m_inUpdate = false;
    // An unreadable file that could not be moved aside: nothing is written over it.
    bool m_blockedByUnreadableFile = false;
    // The INI file whose values wait in m_unsaved; renamed to its backup once they are saved.
    QString m_iniToBackUp;
    int m_lastErrorCode = 0;
    QString m_lastErrorText;
};
