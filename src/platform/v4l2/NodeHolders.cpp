#include "platform/v4l2/NodeHolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>

#include <algorithm>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    dev_t special = 0; // the device number a device node stands for

    // Two names of one device node (/dev/video0 and a /dev/v4l/by-id link to it) are the same
    // file; a process's descriptor of the node reports the node's own identity as well.
    bool sameFileAs(const FileIdentity& other) const
    {
        if (special != 0 && special == other.special)
            return true;
        return device == other.device && inode == other.inode;
    }
};

std::optional<FileIdentity> identify(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    FileIdentity identity {status.st_dev, status.st_ino, 0};
    if (S_ISCHR(status.st_mode))
        identity.special = status.st_rdev;
    return identity;
}

std::optional<uid_t> ownerOf(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return status.st_uid;
}

QString commandName(const QString& processFolder)
{
    QFile comm(processFolder + QStringLiteral("/comm"));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

// The program an Exec line starts: its first word, unquoted, found on the PATH when it is not a
// path already. "env VAR=value program" is looked through, as desktops run it.
QString programOfExecLine(const QString& exec)
{
    QStringList words;
    QString word;
    bool quoted = false;
    for (const QChar c : exec) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (c.isSpace() && !quoted) {
            if (!word.isEmpty())
                words << std::exchange(word, QString());
        } else {
            word += c;
        }
    }
    if (!word.isEmpty())
        words << word;
    qsizetype first = 0;
    if (!words.isEmpty() && QFileInfo(words.first()).fileName() == QLatin1String("env")) {
        first = 1;
        while (first < words.size() && words[first].contains(QLatin1Char('=')))
            ++first;
    }
    if (first >= words.size())
        return {};
    const QString& program = words[first];
    const QString path = program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return {};
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

// Program path → the name its desktop entry gives it. The first folder that names a program wins,
// as the desktop's own search order does (the user's entries ahead of the system's).
QHash<QString, QString> desktopEntryNames(const QStringList& folders)
{
    QHash<QString, QString> names;
    for (const QString& folder : folders) {
        QDir dir(folder);
        const QStringList entries = dir.entryList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QString& entry : entries) {
            QFile file(dir.filePath(entry));
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
                continue;
            bool inMainGroup = false;
            QString name;
            QString exec;
            QString tryExec;
            while (!file.atEnd()) {
                const QString line = QString::fromUtf8(file.readLine()).trimmed();
                if (line.startsWith(QLatin1Char('['))) {
                    inMainGroup = line == QLatin1String("[Desktop Entry]");
                    continue;
                }
                if (!inMainGroup)
                    continue;
                if (line.startsWith(QLatin1String("Name=")))
                    name = line.mid(5).trimmed();
                else if (line.startsWith(QLatin1String("Exec=")))
                    exec = line.mid(5).trimmed();
                else if (line.startsWith(QLatin1String("TryExec=")))
                    tryExec = line.mid(8).trimmed();
            }
            if (name.isEmpty())
                continue;
            for (const QString& line : {tryExec, exec}) {
                if (line.isEmpty())
                    continue;
                const QString program = programOfExecLine(line);
                if (!program.isEmpty() && !names.contains(program))
                    names.insert(program, name);
            }
        }
    }
    return names;
}

} // namespace

QList<NodeHolders::Holder> NodeHolders::of(const QString& nodePath, const Where& where)
{
    QList<Holder> holders;
    const auto node = identify(nodePath);
    if (!node)
        return holders;

    QList<qint64> pids;
    const QDir proc(where.procRoot);
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isNumber = false;
        const qint64 pid = entry.toLongLong(&isNumber);
        if (isNumber && pid != where.ownPid)
            pids << pid;
    }
    std::sort(pids.begin(), pids.end());

    std::optional<QHash<QString, QString>> entryNames; // read once, and only when someone holds the node
    for (const qint64 pid : pids) {
        const QString folder = where.procRoot + QLatin1Char('/') + QString::number(pid);
        // A process may end at any point of the search; whatever of it can no longer be read
        // simply does not count.
        if (ownerOf(folder) != where.user)
            continue;
        const QDir fds(folder + QStringLiteral("/fd"));
        bool holds = false;
        for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            const auto file = identify(fds.filePath(fd));
            if (file && file->sameFileAs(*node)) {
                holds = true;
                break;
            }
        }
        if (!holds)
            continue;
        Holder holder {pid, commandName(folder)};
        const QString exe = QFileInfo(folder + QStringLiteral("/exe")).canonicalFilePath();
        if (!exe.isEmpty()) {
            if (!entryNames)
                entryNames = desktopEntryNames(where.applicationFolders);
            if (const auto name = entryNames->constFind(exe); name != entryNames->cend())
                holder.name = *name;
        }
        if (holder.name.isEmpty())
            holder.name = QFileInfo(exe).fileName();
        if (holder.name.isEmpty())
            continue; // gone before it could be named
        holders << holder;
    }
    return holders;
}

QString NodeHolders::describe(const QList<Holder>& holders, const QString& noneOfOurs)
{
    if (holders.isEmpty())
        return noneOfOurs;
    QStringList parts;
    for (const Holder& holder : holders)
        parts << QStringLiteral("%1 (PID %2)").arg(holder.name).arg(holder.pid);
    return parts.join(QStringLiteral(", "));
}

NodeHolders::Where NodeHolders::Where::here()
{
    Where where;
    where.applicationFolders = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    where.user = ::getuid();
    where.ownPid = ::getpid();
    return where;
}
