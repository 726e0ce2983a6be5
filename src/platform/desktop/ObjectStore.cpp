/*
 * Keeps keyed values in an SQLite table through a Qt Sql connection of this instance's own. load()
 * opens or creates <name>.sqlite, refuses a schema newer than kSchemaVersion and stamps an older
 * one. setValue and removeValue only record into m_pending, which value() consults before the
 * file. save() writes every pending entry in one transaction and clears them only after the
 * commit, rolling back and keeping them on any failure.
 */
#include "platform/desktop/ObjectStore.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {

// The schema version this build writes. A database written by a newer build is not loaded:
// guessing at a newer layout could lose what that build stored.
constexpr int kSchemaVersion = 1;

// Qt can report an error with empty text; this always gives callers a non-empty reason.
QString describe(const QSqlError& error)
{
    return error.text().isEmpty() ? QStringLiteral("unknown database error") : error.text();
}

} // namespace

// The UUID suffix gives each store its own entry in Qt Sql's process-wide connection list, so two
// stores with the same name never share a connection.
ObjectStore::ObjectStore(QString name)
    : m_name(std::move(name)),
      m_connectionName(QStringLiteral("corvane-store-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

ObjectStore::~ObjectStore()
{
    // The connection is registered only once load() has passed the driver and folder checks; it is
    // closed before it is removed.
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

std::optional<QString> ObjectStore::load(const QString& directory)
{
    // A second load() answers success and keeps the file the first one opened.
    if (m_loaded)
        return std::nullopt;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        return QStringLiteral("the SQLite driver of Qt Sql is not installed");
    if (!QDir().mkpath(directory))
        return QStringLiteral("cannot create the folder %1").arg(directory);

    m_filePath = QDir(directory).filePath(m_name + QStringLiteral(".sqlite"));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(m_filePath);
    // Only a second instance of the application could hold the file locked; waiting the
    // driver's default five seconds for it would freeze the window at quit.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=250"));
    if (!db.open())
        return QStringLiteral("cannot open %1: %2").arg(m_filePath, describe(db.lastError()));

    QSqlQuery query(db);
    // SQLite opens anything lazily; the first statement is what finds a file that is not a
    // database or cannot be written.
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return QStringLiteral("cannot read %1: %2").arg(m_filePath, describe(query.lastError()));
    const int version = query.value(0).toInt();
    if (version > kSchemaVersion)
        return QStringLiteral("%1 was written by a newer version (schema %2)").arg(m_filePath).arg(version);
    if (!query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS object_values (key TEXT PRIMARY KEY NOT NULL, value BLOB)")))
        return QStringLiteral("cannot create the store in %1: %2").arg(m_filePath, describe(query.lastError()));
    // A new file reads version 0 and is stamped 1 after its table exists; a file already at
    // version 1 is left as it is.
    if (version < kSchemaVersion && !query.exec(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion)))
        return QStringLiteral("cannot mark the store in %1: %2").arg(m_filePath, describe(query.lastError()));

    m_loaded = true;
    return std::nullopt;
}

bool ObjectStore::commitEditing()
{
    // Edits are recorded when they are made; none is ever left half done.
    return true;
}

bool ObjectStore::hasChanges() const
{
    return !m_pending.empty();
}

std::optional<QString> ObjectStore::save()
{
    if (m_pending.empty())
        return std::nullopt;
    if (!m_loaded)
        return QStringLiteral("the store %1 is not loaded").arg(m_name);

    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.transaction())
        return describe(db.lastError());
    QSqlQuery write(db);
    QSqlQuery erase(db);
    bool prepared = write.prepare(QStringLiteral("INSERT OR REPLACE INTO object_values (key, value) VALUES (?, ?)"))
                    && erase.prepare(QStringLiteral("DELETE FROM object_values WHERE key = ?"));
    QString failure = prepared ? QString() : describe(write.lastError().isValid() ? write.lastError() : erase.lastError());
    // The loop stops at the first failed statement; a removal (invalid value) goes through the
    // DELETE, anything else through INSERT OR REPLACE.
    for (auto it = m_pending.begin(); failure.isEmpty() && it != m_pending.end(); ++it) {
        QSqlQuery& query = it->second.isValid() ? write : erase;
        query.bindValue(0, it->first);
        if (it->second.isValid())
            query.bindValue(1, it->second);
        if (!query.exec())
            failure = describe(query.lastError());
    }
    if (failure.isEmpty() && !db.commit())
        failure = describe(db.lastError());
    if (!failure.isEmpty()) {
        // Rollback undoes any rows already written; m_pending is kept, so a later save() tries
        // every edit again.
        db.rollback();
        return failure;
    }
    m_pending.clear();
    return std::nullopt;
}

void ObjectStore::setValue(const QString& key, const QVariant& value)
{
    // An invalid value would read as a removal in m_pending, so it is recorded as empty binary
    // data instead.
    m_pending[key] = value.isValid() ? value : QVariant(QByteArray());
}

void ObjectStore::removeValue(const QString& key)
{
    m_pending[key] = QVariant();
}

QVariant ObjectStore::value(const QString& key) const
{
    // A pending removal answers its invalid QVariant here, hiding the row still in the file.
    if (const auto it = m_pending.find(key); it != m_pending.end())
        return it->second;
    if (!m_loaded)
        return {};
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    query.prepare(QStringLiteral("SELECT value FROM object_values WHERE key = ?"));
    query.addBindValue(key);
    if (query.exec() && query.next())
        return query.value(0);
    return {};
}
