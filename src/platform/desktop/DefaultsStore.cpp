#include "platform/desktop/DefaultsStore.h"

#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMetaType>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>

#include <utility>

#include <sys/stat.h>

namespace {

Q_LOGGING_CATEGORY(lcDefaults, "corvane.desktop.defaults")

// SQLite's primary result codes that decide what a failure means (the driver hands back the
// extended code; its low byte is the primary one).
constexpr int kSqliteBusy = 5;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteFull = 13;
constexpr int kSqliteNotADatabase = 26;

// Long enough to outlast another program's whole read-modify-write of a small file.
constexpr int kBusyTimeoutMs = 5000;

// The values' serialized form; fixed, so that a later Qt reads what an earlier one wrote.
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;

int primaryCode(const QSqlError& error)
{
    return error.nativeErrorCode().toInt() & 0xff;
}

DefaultsStore*& standardStore()
{
    // Never destroyed: Qt Sql's registry of connections is itself a static that may be gone by
    // the time a static store would end, and the registry closes the connection when it ends.
    static DefaultsStore* store = nullptr;
    return store;
}

// The application's own file in the user's config folder ($XDG_CONFIG_HOME/Corvane/Corvane.db).
QString standardFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Corvane/Corvane.db");
}

// An older Corvane's store: the INI file of the same name beside the database.
QString iniFileBeside(const QString& databasePath)
{
    const QFileInfo database(databasePath);
    return database.absoluteDir().filePath(database.completeBaseName() + QStringLiteral(".ini"));
}

QByteArray serialize(const QVariant& value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << value;
    return bytes;
}

std::optional<QVariant> deserialize(const QByteArray& bytes)
{
    QDataStream in(bytes);
    in.setVersion(kStreamVersion);
    QVariant value;
    in >> value;
    if (in.status() != QDataStream::Ok || !value.isValid())
        return std::nullopt;
    return value;
}

bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// A number or boolean taken over from an INI file is text, so text is parsed by the same rules
// that apply to the typed value it came from: "true"/"false" (and "yes"/"no") are booleans,
// anything QString::toDouble accepts is a number. Any other text has neither form.
struct TextForm {
    std::optional<bool> boolean;
    std::optional<double> number;
};

TextForm parseText(const QString& text)
{
    const QString word = text.trimmed().toLower();
    if (word == QLatin1String("true") || word == QLatin1String("yes"))
        return {true, 1.0};
    if (word == QLatin1String("false") || word == QLatin1String("no"))
        return {false, 0.0};
    bool ok = false;
    const double number = word.toDouble(&ok);
    if (ok)
        return {number != 0.0, number};
    return {};
}

} // namespace

DefaultsStore::DefaultsStore(const QString& databasePath)
    : m_path(databasePath),
      m_connectionName(QStringLiteral("corvane-defaults-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    load();
}

DefaultsStore::~DefaultsStore()
{
    close();
}

DefaultsStore& DefaultsStore::standard()
{
    DefaultsStore*& store = standardStore();
    if (!store)
        store = new DefaultsStore(standardFilePath());
    return *store;
}

void DefaultsStore::useFile(const QString& databasePath)
{
    DefaultsStore*& store = standardStore();
    if (!store) {
        store = new DefaultsStore(databasePath);
        return;
    }
    // Re-pointed in place: whoever already holds standard() keeps a valid reference.
    store->close();
    store->m_path = databasePath;
    store->m_stored.clear();
    store->m_unsaved.clear();
    store->m_iniToBackUp.clear();
    store->m_blockedByUnreadableFile = false;
    if (store->writeFailure.get())
        store->writeFailure = std::nullopt;
    store->load();
}

// What the file holds, or what an older store held: read once when the store is made.
void DefaultsStore::load()
{
    if (QFileInfo::exists(m_path)) {
        if (!open(false))
            return;
        const ReadResult result = readAll();
        if (result == ReadResult::unreadable)
            keepUnreadableAside();
        else if (result == ReadResult::failed)
            qCWarning(lcDefaults).noquote() << "cannot read the settings in" << m_path << ":" << m_lastErrorText;
    }
    if (!QFileInfo::exists(m_path) && !m_blockedByUnreadableFile && QFileInfo::exists(iniFileBeside(m_path)))
        takeOverIniFile(iniFileBeside(m_path));
}

void DefaultsStore::close()
{
    m_open = false;
    m_dataVersion.reset();
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    QSqlDatabase::database(m_connectionName, false).close();
    QSqlDatabase::removeDatabase(m_connectionName);
}

// Opens this store's own connection to the file; with `create`, the file (and its folder) is
// made when missing. Nothing is made just to read: a store nobody wrote to leaves no file.
bool DefaultsStore::open(bool create)
{
    if (m_open)
        return true;
    if (!create && !QFileInfo::exists(m_path))
        return false;
    if (create)
        QDir().mkpath(QFileInfo(m_path).absolutePath());
    {
        QSqlDatabase db = QSqlDatabase::contains(m_connectionName)
            ? QSqlDatabase::database(m_connectionName, false)
            : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        db.setDatabaseName(m_path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
        if (!db.open())
            return noteError(db.lastError());
        // The journal beside the file, deleted at each commit: the file itself is changed in
        // place, so a watch on it sees every commit, and nothing is left beside it between
        // saves. A commit returns once the data is on the disk.
        QSqlQuery pragma(db);
        pragma.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        pragma.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    }
    struct stat status {};
    if (::stat(QFile::encodeName(m_path).constData(), &status) == 0) {
        m_device = status.st_dev;
        m_inode = status.st_ino;
    }
    m_open = true;
    return true;
}

// Reads every value into m_stored. A value another program changed since the last read
// replaces one this store could not save: that program's save reached the file, ours did not,
// and putting ours back later would undo a save that was reported done.
DefaultsStore::ReadResult DefaultsStore::readAll()
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    QSqlQuery query(db);
    const auto failed = [&] {
        noteError(query.lastError());
        return m_lastErrorCode == kSqliteNotADatabase || m_lastErrorCode == kSqliteCorrupt ? ReadResult::unreadable
                                                                                            : ReadResult::failed;
    };
    // Read first, so that a commit made while the values are read shows as a change next time.
    if (!query.exec(QStringLiteral("PRAGMA data_version")) || !query.next())
        return failed();
    const qint64 version = query.value(0).toLongLong();
    if (!query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'defaults'"))
        || !query.next())
        return failed();
    std::map<QString, QVariant> read;
    if (query.value(0).toInt() > 0) {
        if (!query.exec(QStringLiteral("SELECT key, value FROM defaults")))
            return failed();
        while (query.next()) {
            const QString key = query.value(0).toString();
            if (const auto value = deserialize(query.value(1).toByteArray()))
                read[key] = *value;
            else
                qCWarning(lcDefaults).noquote() << "the stored value of" << key << "cannot be read; it is left as it is";
        }
        if (query.lastError().isValid())
            return failed();
    }
    query.finish();
    for (auto it = m_unsaved.begin(); it != m_unsaved.end();) {
        const auto before = m_stored.find(it->first);
        const auto after = read.find(it->first);
        const bool changed = (before == m_stored.end()) != (after == read.end())
            || (before != m_stored.end() && !(before->second == after->second && before->second.typeId() == after->second.typeId()));
        it = changed ? m_unsaved.erase(it) : std::next(it);
    }
    m_stored = std::move(read);
    m_dataVersion = version;
    return ReadResult::read;
}

// Cheap when nothing changed: SQLite counts the commits of other connections.
bool DefaultsStore::refreshIfChanged()
{
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    if (query.exec(QStringLiteral("PRAGMA data_version")) && query.next() && m_dataVersion
        && query.value(0).toLongLong() == *m_dataVersion)
        return true;
    query.finish();
    return readAll() == ReadResult::read;
}

// A file that is not a database, or a damaged one, may still hold what the user wants back;
// it is moved aside under a name of its own and the store starts empty.
void DefaultsStore::keepUnreadableAside()
{
    const QString reason = m_lastErrorText;
    close();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString aside = m_path + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = m_path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
    if (!QFile::rename(m_path, aside)) {
        qCWarning(lcDefaults).noquote()
            << QStringLiteral("The settings file %1 cannot be read (%2) and cannot be moved aside; it is left as it is and "
                              "nothing is saved").arg(m_path, reason);
        m_blockedByUnreadableFile = true;
        return;
    }
    m_stored.clear();
    qCWarning(lcDefaults).noquote()
        << QStringLiteral("The settings file %1 cannot be read (%2); it is kept as %3 and the settings start empty")
               .arg(m_path, reason, aside);
}

// The values of an older Corvane's INI file become the database's first transaction. The INI
// file is renamed to <name>.ini.bak only once they are committed; until then they are held in
// memory and go out with the next write, and the next start takes the INI file over again.
void DefaultsStore::takeOverIniFile(const QString& iniPath)
{
    {
        const QSettings ini(iniPath, QSettings::IniFormat);
        for (const QString& key : ini.allKeys())
            m_unsaved[key] = ini.value(key);
    }
    m_iniToBackUp = iniPath;
    if (save())
        qCInfo(lcDefaults).noquote() << "The settings of" << iniPath << "are taken over into" << m_path;
    else
        qCWarning(lcDefaults).noquote() << "The settings of" << iniPath << "cannot be taken over into" << m_path
                                        << "now; they hold for this run and are taken over at the next start";
}

QVariant DefaultsStore::value(const QString& key) const
{
    if (const auto unsaved = m_unsaved.find(key); unsaved != m_unsaved.end())
        return unsaved->second;
    if (const auto stored = m_stored.find(key); stored != m_stored.end())
        return stored->second;
    return {};
}

bool DefaultsStore::contains(const QString& key) const
{
    return value(key).isValid();
}

QVariant DefaultsStore::object(const QString& key) const
{
    return value(key);
}

bool DefaultsStore::boolForKey(const QString& key) const
{
    const QVariant stored = value(key);
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    if (isNumber(stored))
        return stored.toDouble() != 0.0;
    if (stored.typeId() == QMetaType::QString)
        return parseText(stored.toString()).boolean.value_or(false);
    return false;
}

double DefaultsStore::doubleForKey(const QString& key) const
{
    const QVariant stored = value(key);
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool() ? 1.0 : 0.0;
    if (isNumber(stored))
        return stored.toDouble();
    if (stored.typeId() == QMetaType::QString)
        return parseText(stored.toString()).number.value_or(0.0);
    return 0.0;
}

std::optional<QString> DefaultsStore::stringForKey(const QString& key) const
{
    const QVariant stored = value(key);
    // A number or boolean reads as its text, as one taken over from an INI file does. Binary
    // data and lists are not strings.
    if (stored.typeId() == QMetaType::QString || stored.typeId() == QMetaType::Bool || isNumber(stored))
        return stored.toString();
    return std::nullopt;
}

std::optional<QByteArray> DefaultsStore::dataForKey(const QString& key) const
{
    const QVariant stored = value(key);
    if (stored.typeId() == QMetaType::QByteArray)
        return stored.toByteArray();
    return std::nullopt;
}

bool DefaultsStore::setBool(const QString& key, bool value)
{
    return write(key, value);
}

bool DefaultsStore::setDouble(const QString& key, double value)
{
    return write(key, value);
}

bool DefaultsStore::setString(const QString& key, const QString& value)
{
    return write(key, value);
}

bool DefaultsStore::setData(const QString& key, const QByteArray& value)
{
    return write(key, value);
}

bool DefaultsStore::setObject(const QString& key, const QVariant& value)
{
    return write(key, value);
}

bool DefaultsStore::remove(const QString& key)
{
    return write(key, QVariant());
}

bool DefaultsStore::write(const QString& key, const QVariant& value)
{
    if (m_inUpdate) {
        m_unsaved[key] = value;
        return true; // committed with the update
    }
    return save(std::pair{key, value});
}

// Commits the new value and every one not saved before in one transaction. A failure leaves the
// file as it was and the values held for the run.
bool DefaultsStore::save(const std::optional<std::pair<QString, QVariant>>& newValue)
{
    const Begun begun = begin();
    // Only now: what begin() read may replace values saved before, never this one.
    if (newValue)
        m_unsaved[newValue->first] = newValue->second;
    switch (begun) {
    case Begun::busy:
        noteFailure(QStringLiteral("another program kept %1 locked").arg(m_path));
        return false;
    case Begun::unwritable:
        noteFailure(describeFailure(m_lastErrorCode));
        return false;
    case Begun::yes:
        break;
    }
    if (!commitUnsaved()) {
        noteFailure(describeFailure(m_lastErrorCode));
        return false;
    }
    return true;
}

// Takes SQLite's write lock (waiting up to the busy timeout for another writer) and reads what
// another program committed meanwhile, so that a change starts from what the file holds.
DefaultsStore::Begun DefaultsStore::begin()
{
    if (m_blockedByUnreadableFile) {
        m_lastErrorCode = kSqliteNotADatabase;
        return Begun::unwritable;
    }
    if (!open(true))
        return Begun::unwritable;
    {
        QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
        // On a new file this already needs room (a full disk fails here).
        if (query.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            if (refreshIfChanged())
                return Begun::yes;
            query.finish();
            rollBack();
        } else {
            noteError(query.lastError());
            if (m_lastErrorCode == kSqliteBusy)
                return Begun::busy;
        }
    }
    removeIfNeverCommitted();
    return Begun::unwritable;
}

bool DefaultsStore::commitUnsaved()
{
    if (!writeUnsavedAndCommit()) {
        qCWarning(lcDefaults).noquote() << "cannot save the settings in" << m_path << ":" << m_lastErrorText;
        rollBack();
        removeIfNeverCommitted();
        return false;
    }
    for (auto& [key, value] : m_unsaved) {
        if (value.isValid())
            m_stored[key] = value;
        else
            m_stored.erase(key);
    }
    m_unsaved.clear();
    if (!m_iniToBackUp.isEmpty())
        keepIniFileAsBackup();
    return true;
}

// The statements of one transaction; they end before it is rolled back.
bool DefaultsStore::writeUnsavedAndCommit()
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS defaults (key TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL)")))
        return noteError(query.lastError());
    QSqlQuery store(db);
    QSqlQuery erase(db);
    if (!store.prepare(QStringLiteral("INSERT OR REPLACE INTO defaults (key, value) VALUES (?, ?)")))
        return noteError(store.lastError());
    if (!erase.prepare(QStringLiteral("DELETE FROM defaults WHERE key = ?")))
        return noteError(erase.lastError());
    for (const auto& [key, value] : m_unsaved) {
        QSqlQuery& statement = value.isValid() ? store : erase;
        statement.bindValue(0, key);
        if (value.isValid())
            statement.bindValue(1, serialize(value));
        if (!statement.exec())
            return noteError(statement.lastError());
    }
    if (!query.exec(QStringLiteral("COMMIT")))
        return noteError(query.lastError());
    return true;
}

bool DefaultsStore::noteError(const QSqlError& error)
{
    m_lastErrorCode = primaryCode(error);
    // SQLite's own words ("disk I/O error"), without the driver's ("Unable to fetch row").
    m_lastErrorText = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return false;
}

// The older store's file stays beside the database as the user's backup; what that store left
// beside its file while it saved goes.
void DefaultsStore::keepIniFileAsBackup()
{
    const QString ini = std::exchange(m_iniToBackUp, QString());
    QFile::remove(ini + QStringLiteral(".update-lock"));
    QFile::remove(ini + QStringLiteral(".lock"));
    // Another program starting at the same time may have taken it over and renamed it first.
    if (!QFileInfo::exists(ini))
        return;
    const QString backup = ini + QStringLiteral(".bak");
    QFile::remove(backup);
    if (!QFile::rename(ini, backup))
        qCWarning(lcDefaults).noquote() << "cannot rename" << ini << "to" << backup;
}

void DefaultsStore::rollBack()
{
    // SQLite may already have rolled back on its own (a full disk does that); then there is no
    // transaction left to end and the error says so.
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    query.exec(QStringLiteral("ROLLBACK"));
}

// The first transaction of a new file failed: the empty file would pass for a store at the next
// start, and an INI file beside it would then not be taken over. Nobody committed anything to a
// file still empty after the rollback, so it goes.
void DefaultsStore::removeIfNeverCommitted()
{
    const QFileInfo file(m_path);
    if (!file.exists() || file.size() != 0)
        return;
    close();
    QFile::remove(m_path);
    QFile::remove(m_path + QStringLiteral("-journal"));
}

void DefaultsStore::noteFailure(const QString& reason)
{
    if (writeFailure.get())
        return;
    qCWarning(lcDefaults).noquote() << "Settings cannot be saved:" << reason;
    writeFailure = reason;
}

// SQLite tells a full disk apart; for the rest the file system says why, in words a user can
// act on.
QString DefaultsStore::describeFailure(int sqliteCode) const
{
    const QFileInfo file(m_path);
    if (sqliteCode == kSqliteFull)
        return QStringLiteral("the disk holding %1 is full").arg(file.absoluteFilePath());
    if (m_blockedByUnreadableFile)
        return QStringLiteral("the file %1 cannot be read and cannot be moved aside").arg(file.absoluteFilePath());
    QFileInfo folder(file.absolutePath());
    while (!folder.exists() && !folder.isRoot() && folder.absoluteFilePath() != folder.absolutePath())
        folder = QFileInfo(folder.absolutePath());
    if (folder.exists() && !folder.isDir())
        return QStringLiteral("%1 is not a folder").arg(folder.absoluteFilePath());
    if (!file.exists() && !folder.isWritable())
        return QStringLiteral("the folder %1 is read-only").arg(folder.absoluteFilePath());
    if (file.exists() && !file.isReadable())
        return QStringLiteral("the file %1 cannot be read").arg(file.absoluteFilePath());
    if (file.exists() && !file.isWritable())
        return QStringLiteral("the file %1 is read-only").arg(file.absoluteFilePath());
    // The journal is made beside the file at each save.
    if (!QFileInfo(file.absolutePath()).isWritable())
        return QStringLiteral("the folder %1 is read-only").arg(file.absolutePath());
    return QStringLiteral("writing %1 failed (%2)").arg(file.absoluteFilePath(), m_lastErrorText);
}

void DefaultsStore::sync()
{
    if (m_inUpdate)
        return;
    if (m_open) {
        // A file put in place of the one open (restored from a backup, moved aside) is read anew.
        struct stat status {};
        const bool same = ::stat(QFile::encodeName(m_path).constData(), &status) == 0 && status.st_dev == m_device
            && status.st_ino == m_inode;
        if (same) {
            refreshIfChanged();
            return;
        }
        close();
        m_stored.clear();
    }
    if (!QFileInfo::exists(m_path) || !open(false))
        return;
    if (readAll() == ReadResult::unreadable)
        keepUnreadableAside();
}

QString DefaultsStore::fileName() const
{
    return m_path;
}

bool DefaultsStore::updateExclusively(const std::function<void()>& change)
{
    if (m_inUpdate) {
        change();
        return true;
    }
    switch (begin()) {
    case Begun::busy:
        qCWarning(lcDefaults).noquote()
            << QStringLiteral("cannot lock %1 for an update (%2); nothing changed").arg(m_path, m_lastErrorText);
        return false;
    case Begun::unwritable: {
        // Nothing can be written here, by this program or any other, so there is nobody to keep
        // out. The change holds for this run; its writes say why they fail.
        noteFailure(describeFailure(m_lastErrorCode));
        change();
        return false;
    }
    case Begun::yes:
        break;
    }
    m_inUpdate = true;
    change();
    m_inUpdate = false;
    if (!commitUnsaved()) {
        noteFailure(describeFailure(m_lastErrorCode));
        return false;
    }
    return true;
}
