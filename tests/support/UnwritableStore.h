#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <csignal>
#include <string>
#include <unistd.h>

#include <sys/resource.h>

// Ways to make a settings file that cannot be written, for a test run as any user. Permission
// bits do not stop root (CI runs the tests as root), so the situations that work for everyone
// are a folder path that runs through a regular file and a file size limit, which the kernel
// enforces like a full disk (EFBIG) for every user.
namespace unwritable {

// <dir>/blocker/<name>: "blocker" is a regular file, so nothing can be made below it.
inline QString pathBelowAFile(const QTemporaryDir& dir, const QString& name = QStringLiteral("store.db"))
{
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    QFile file(blocker);
    if (file.open(QIODevice::WriteOnly))
        file.write("a file, not a folder");
    return blocker + QLatin1Char('/') + name;
}

// While it lives, no regular file this process writes may grow beyond `bytes`: writes past it
// fail as on a full disk. SIGXFSZ, which would end the process, is ignored meanwhile.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limited = m_previous;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_previous{};
    void (*m_previousHandler)(int) = SIG_DFL;
};

// Permission bits only bind a user other than root.
inline bool permissionsBind()
{
    return geteuid() != 0;
}

} // namespace unwritable
