#pragma once

#include <QString>
#include <QVariant>

#include <map>
#include <optional>

// The application's object store: a named SQLite database in the application data folder,
// reached through Qt Sql. Edits are held in memory until save() writes them in one
// transaction, so the application can ask whether anything is unsaved and save before it quits.
// The data model is a table of keyed values; nothing in the application stores objects in it
// yet, so a normal run finds nothing to save.
//
// The operations are virtual so that tests can stand in a store whose commit or save fails.
class ObjectStore {
public:
    // `name` names the database file (<name>.sqlite) inside the folder given to load().
    explicit ObjectStore(QString name);
    virtual ~ObjectStore();
    ObjectStore(const ObjectStore&) = delete;
    ObjectStore& operator=(const ObjectStore&) = delete;

    const QString& name() const { return m_name; }
    QString filePath() const { return m_filePath; }

    // Creates the folder and the database when missing and checks the schema.
    // The error's description when the store cannot be loaded, none when it is ready.
    virtual std::optional<QString> load(const QString& directory);
    bool isLoaded() const { return m_loaded; }

    // Ends any editing in progress; false when an edit cannot be ended.
    virtual bool commitEditing();
    virtual bool hasChanges() const;
    // Writes all pending edits at once. The error's description when it fails (the edits then
    // stay pending), none when it succeeded.
    virtual std::optional<QString> save();

    // Pending edits; value() sees them before they are saved.
    void setValue(const QString& key, const QVariant& value);
    void removeValue(const QString& key);
    QVariant value(const QString& key) const;

private:
    QString m_name;
    QString m_connectionName;
    QString m_filePath;
    bool m_loaded = false;
    // key -> new value; an invalid QVariant marks a removal.
    std::map<QString, QVariant> m_pending;
};
