#pragma once

#include "foundation/Published.h"

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

// The user's defaults database: typed values under string keys, kept by QSettings.
// standard() is the application's store in the user's config folder; tests point it at a file
// of their own with useFile(), so no test touches the real user's settings.
//
// QSettings hands a stored number or boolean back as a QString in a fresh process, so every
// typed read converts explicitly and answers the fallback where the text has no such form.
//
// Every write goes through to the file at once and QSettings' status is checked after it:
// QSettings only learns that its file cannot be written (a read-only or full config folder)
// when it syncs, and left to itself it would sync later and fail silently, while the window
// shows every change as saved. QSettings writes the file through a temporary file renamed
// over the old one, so a process killed while saving leaves the old or the new file, whole.
// The first failure is published in writeFailure, with the reason, and stays for the run
// (QSettings' status stays failed too); the values are still kept in memory.
class DefaultsStore {
public:
    explicit DefaultsStore(const QString& iniFilePath);

    static DefaultsStore& standard();
    // Points standard() at this INI file from now on (tests).
    static void useFile(const QString& iniFilePath);

    bool contains(const QString& key) const;
    QVariant object(const QString& key) const; // invalid when absent

    // Text is read as a boolean when it is true/false/yes/no (any case) or a number (non-zero is
    // true), and as a number when QString::toDouble takes it or it is one of those words.
    bool boolForKey(const QString& key) const;      // false when absent or not a boolean
    double doubleForKey(const QString& key) const;  // 0 when absent or not a number
    std::optional<QString> stringForKey(const QString& key) const; // text, or a number's text
    std::optional<QByteArray> dataForKey(const QString& key) const; // only a value stored as binary data

    // Each write answers whether the value reached the file.
    bool setBool(const QString& key, bool value);
    bool setDouble(const QString& key, double value);
    bool setString(const QString& key, const QString& value);
    bool setData(const QString& key, const QByteArray& value);
    // Stores a value as object() returned it, keeping its kind (binary data stays binary).
    bool setObject(const QString& key, const QVariant& value);
    bool remove(const QString& key);

    // Why the store cannot be saved, from its first failed write on; absent while it can.
    Published<std::optional<QString>> writeFailure;

    void sync();
    QString fileName() const;

    // Runs `change` between a fresh read of the file and an immediate write-back, holding a lock
    // beside the file the whole time. A value that holds a whole list (the profiles) is rewritten
    // whole, so two programs sharing the file (the application and corvanectl) must each start
    // from what the other last wrote, or one would put back a list without the other's change.
    // False, with `change` not run, when another program holds the lock for longer than a
    // read-modify-write takes; false after running it when the file could not be written. Where
    // no lock can be made at all (a folder that cannot be written) `change` runs unlocked: it
    // then holds for this run only, and the store's writeFailure says why.
    bool updateExclusively(const std::function<void()>& change);

private:
    bool writeThrough();
    QString describeWriteFailure() const;

    std::unique_ptr<QSettings> m_settings;
};
