#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <sys/statvfs.h>

// A small disk of the test's own: a tmpfs mounted on a temporary folder, filled on request to
// leave a chosen amount free, so that a test sees what a nearly full disk does to a save. The
// folder is unmounted when the disk ends. Mounting needs root (the tests run as root in CI);
// where it is refused, mounted() is false and refusal() says why, for the test to skip.
class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes = 512 * 1024)
    {
        if (!m_dir.isValid()) {
            m_refusal = QStringLiteral("no temporary folder to mount on");
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
        if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.constData())
            != 0) {
            m_refusal = QStringLiteral("mounting a tmpfs was refused (%1); the test needs root")
                            .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_mounted = true;
    }
    ~SmallDisk()
    {
        // Detached even while a file on it is still open; the kernel frees it once that closes.
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    QString refusal() const { return m_refusal; }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    qint64 freeBytes() const
    {
        struct statvfs status {};
        if (::statvfs(QFile::encodeName(m_dir.path()).constData(), &status) != 0)
            return -1;
        return static_cast<qint64>(status.f_bavail) * static_cast<qint64>(status.f_bsize);
    }

    // Writes a filler file so that about `bytes` stay free (a tmpfs counts whole pages, so 1 KiB
    // leaves none). False when the disk had less than that free already.
    bool leaveFree(qint64 bytes)
    {
        removeFiller();
        const qint64 fill = freeBytes() - bytes;
        if (fill < 0)
            return false;
        QFile filler(fillerPath());
        if (!filler.open(QIODevice::WriteOnly))
            return false;
        const QByteArray block(4096, 'f');
        for (qint64 left = fill; left > 0;) {
            const qint64 written = filler.write(block.constData(), std::min<qint64>(left, block.size()));
            if (written <= 0)
                break; // the last partial page may not fit; the disk is as full as asked
            left -= written;
        }
        filler.close();
        return true;
    }

    void removeFiller() { QFile::remove(fillerPath()); }

private:
    QString fillerPath() const { return m_dir.filePath(QStringLiteral(".filler")); }

    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_refusal;
};
