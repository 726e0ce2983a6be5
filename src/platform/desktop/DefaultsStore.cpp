#include "platform/desktop/DefaultsStore.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMetaType>
#include <QThread>

#include <cerrno>
#include <ctime>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace {

Q_LOGGING_CATEGORY(lcDefaults, "corvane.desktop.defaults")

// Long enough to outlast another program's whole read-modify-write of a small file.
constexpr int kLockWaitMs = 5000;

// Waits (up to kLockWaitMs) for an exclusive advisory lock on the open file. The kernel drops the
// lock when the file is closed or its holder ends in any way, killed in the middle of a save
// too, so no program ever waits out a lock left behind by one that died (a lock file holding a
// process id can be left empty by a kill, and is then taken for a live lock until it ages).
bool lockExclusively(QFile& file)
{
    const QDeadlineTimer deadline(kLockWaitMs);
    for (;;) {
        if (::flock(file.handle(), LOCK_EX | LOCK_NB) == 0)
            return true;
        if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
}

// Moves the file's time of change on by at least a millisecond (to now where that is later), so
// that a reader comparing it with what it saw last takes the file for changed.
void markChanged(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::stat(name.constData(), &status) != 0)
        return;
    constexpr long kMillisecond = 1000000;
    timespec later = status.st_mtim;
    later.tv_nsec += kMillisecond;
    if (later.tv_nsec >= 1000 * kMillisecond) {
        later.tv_nsec -= 1000 * kMillisecond;
        ++later.tv_sec;
    }
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec > later.tv_sec || (now.tv_sec == later.tv_sec && now.tv_nsec > later.tv_nsec))
        later = now;
    const timespec times[2] = {{0, UTIME_OMIT}, later};
    ::utimensat(AT_FDCWD, name.constData(), times, 0);
}

std::unique_ptr<DefaultsStore>& standardStore()
{
    static std::unique_ptr<DefaultsStore> store;
    return store;
}

// The application's own file in the user's config folder ($XDG_CONFIG_HOME/Corvane/Corvane.ini).
QString standardFilePath()
{
    const QSettings locator(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Corvane"),
                            QStringLiteral("Corvane"));
    return locator.fileName();
}

std::unique_ptr<QSettings> openFile(const QString& iniFilePath)
{
    return std::make_unique<QSettings>(iniFilePath, QSettings::IniFormat);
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

// A stored number or boolean is read back from the file as text, so text is parsed by the same
// rules that apply to the typed value it came from: "true"/"false" (and "yes"/"no") are
// booleans, anything QString::toDouble accepts is a number. Any other text has neither form.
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

DefaultsStore::DefaultsStore(const QString& iniFilePath) : m_settings(openFile(iniFilePath)) {}

DefaultsStore& DefaultsStore::standard()
{
    auto& store = standardStore();
    if (!store)
        store = std::make_unique<DefaultsStore>(standardFilePath());
    return *store;
}

void DefaultsStore::useFile(const QString& iniFilePath)
{
    auto& store = standardStore();
    if (!store) {
        store = std::make_unique<DefaultsStore>(iniFilePath);
        return;
    }
    // Re-pointed in place: whoever already holds standard() keeps a valid reference.
    store->m_settings->sync();
    store->m_settings = openFile(iniFilePath);
    if (store->writeFailure.get())
        store->writeFailure = std::nullopt;
}

bool DefaultsStore::contains(const QString& key) const
{
    return m_settings->contains(key);
}

QVariant DefaultsStore::object(const QString& key) const
{
    return m_settings->value(key);
}

bool DefaultsStore::boolForKey(const QString& key) const
{
    const QVariant value = m_settings->value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (isNumber(value))
        return value.toDouble() != 0.0;
    if (value.typeId() == QMetaType::QString)
        return parseText(value.toString()).boolean.value_or(false);
    return false;
}

double DefaultsStore::doubleForKey(const QString& key) const
{
    const QVariant value = m_settings->value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1.0 : 0.0;
    if (isNumber(value))
        return value.toDouble();
    if (value.typeId() == QMetaType::QString)
        return parseText(value.toString()).number.value_or(0.0);
    return 0.0;
}

std::optional<QString> DefaultsStore::stringForKey(const QString& key) const
{
    const QVariant value = m_settings->value(key);
    // Numbers and booleans come back as their text from a file anyway; give the same text for
    // a value still held in memory. Binary data and lists are not strings.
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::Bool || isNumber(value))
        return value.toString();
    return std::nullopt;
}

std::optional<QByteArray> DefaultsStore::dataForKey(const QString& key) const
{
    const QVariant value = m_settings->value(key);
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray();
    return std::nullopt;
}

bool DefaultsStore::setBool(const QString& key, bool value)
{
    m_settings->setValue(key, value);
    return writeThrough();
}

bool DefaultsStore::setDouble(const QString& key, double value)
{
    m_settings->setValue(key, value);
    return writeThrough();
}

bool DefaultsStore::setString(const QString& key, const QString& value)
{
    m_settings->setValue(key, value);
    return writeThrough();
}

bool DefaultsStore::setData(const QString& key, const QByteArray& value)
{
    m_settings->setValue(key, value);
    return writeThrough();
}

bool DefaultsStore::setObject(const QString& key, const QVariant& value)
{
    m_settings->setValue(key, value);
    return writeThrough();
}

bool DefaultsStore::remove(const QString& key)
{
    m_settings->remove(key);
    return writeThrough();
}

bool DefaultsStore::writeThrough()
{
    m_settings->sync();
    // A FormatError comes from reading a damaged file; the write that follows replaces it, so
    // only an AccessError means the file could not be written (or read back before writing).
    if (m_settings->status() != QSettings::AccessError)
        return true;
    if (!writeFailure.get()) {
        const QString reason = describeWriteFailure();
        qCWarning(lcDefaults).noquote() << "Settings cannot be saved:" << reason;
        writeFailure = reason;
    }
    return false;
}

// QSettings reports only that access failed; the file system says why, in words a user can act
// on. A full disk (or a file size limit) leaves everything looking writable.
QString DefaultsStore::describeWriteFailure() const
{
    const QFileInfo file(m_settings->fileName());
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
    if (file.exists() && !QFileInfo(file.absolutePath()).isWritable())
        return QStringLiteral("the folder %1 is read-only").arg(file.absolutePath());
    return QStringLiteral("writing %1 failed; the disk may be full").arg(file.absoluteFilePath());
}

void DefaultsStore::sync()
{
    m_settings->sync();
}

QString DefaultsStore::fileName() const
{
    return m_settings->fileName();
}

bool DefaultsStore::updateExclusively(const std::function<void()>& change)
{
    // The first write of a new user's settings makes the folder; the lock file needs it first.
    QDir().mkpath(QFileInfo(m_settings->fileName()).absolutePath());
    // Not QSettings' own "<file>.lock", which it takes inside sync().
    QFile lockFile(m_settings->fileName() + QStringLiteral(".update-lock"));
    if (!lockFile.open(QIODevice::ReadWrite)) {
        // Nothing can be made beside the settings, by this program or any other, so there is
        // nobody to keep out. The change holds for this run; its writes say why they fail.
        qCWarning(lcDefaults).noquote() << "cannot make the lock file" << lockFile.fileName() << ":" << lockFile.errorString();
        m_settings->sync();
        change();
        return writeThrough();
    }
    if (!lockExclusively(lockFile)) {
        qCWarning(lcDefaults).noquote() << "cannot lock" << m_settings->fileName() << "for an update; nothing changed";
        return false;
    }
    // With nothing pending, sync() reads the file again, so `change` starts from what is stored.
    // QSettings reads it again only when its size or its time of change (to the millisecond)
    // differ from what it last saw; a save by another program within the same tick of the file
    // system's clock can leave both as they were, and `change` would then start from a stale
    // list and drop that save (seen with six concurrent saves under load). Moving the time on
    // while we hold the lock makes the next read see a changed file.
    markChanged(m_settings->fileName());
    m_settings->sync();
    change();
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError) {
        qCWarning(lcDefaults).noquote() << "cannot write" << m_settings->fileName();
        return false;
    }
    return true; // closing the lock file releases the lock
}
