#include "platform/v4l2/NodeOpenWatcher.h"

#include "platform/v4l2/NodeHolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSocketNotifier>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace {

Q_LOGGING_CATEGORY(lcNodeWatch, "corvane.v4l2.nodewatch", QtWarningMsg)

QByteArray readSmallFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(64).trimmed() : QByteArray();
}

} // namespace

NodeOpenWatcher::NodeOpenWatcher(QString nodePath, Options options, QObject* parent)
    : QObject(parent), m_nodePath(std::move(nodePath)), m_options(std::move(options))
{
    if (!m_options.holders) {
        m_options.holders = [](const QString& path) {
            // Names are not needed here: no desktop entries are read.
            NodeHolders::Where where = NodeHolders::Where::here();
            where.applicationFolders.clear();
            QList<qint64> pids;
            for (const auto& holder : NodeHolders::of(path, where))
                pids << holder.pid;
            return pids;
        };
    }
    if (!m_options.streamsHere) {
        m_options.streamsHere = [](const QString& path) {
            // A stream's buffers are mapped from the node: the maps name it while we stream.
            QFile maps(QStringLiteral("/proc/self/maps"));
            if (!maps.open(QIODevice::ReadOnly))
                return false;
            const QByteArray name = QFile::encodeName(path);
            for (const QByteArray& line : maps.readAll().split('\n'))
                if (line.endsWith(' ' + name))
                    return true;
            return false;
        };
    }
    m_lookUp.setSingleShot(true);
    m_lookUp.setInterval(0);
    connect(&m_lookUp, &QTimer::timeout, this, &NodeOpenWatcher::lookUpHolders);
    m_poll.setInterval(m_options.pollInterval);
    connect(&m_poll, &QTimer::timeout, this, &NodeOpenWatcher::pollStream);
    m_assumed.setSingleShot(true);
    m_assumed.setInterval(m_options.assumedStart);
    connect(&m_assumed, &QTimer::timeout, this, [this] {
        if (!m_holders.isEmpty())
            emit streamStartedElsewhere();
    });

    m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_inotify < 0)
        return;
    // IN_ATTRIB comes when the node is unlinked (its link count drops) while we still hold it
    // open; IN_DELETE_SELF only once the last opener let go.
    const QByteArray path = QFile::encodeName(m_nodePath);
    qCDebug(lcNodeWatch) << "watching" << m_nodePath << "streaming interfaces" << m_options.streamStateFiles;
    if (::inotify_add_watch(m_inotify, path.constData(),
                            IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_ATTRIB | IN_DELETE_SELF)
        < 0) {
        ::close(m_inotify);
        m_inotify = -1;
        return;
    }
    m_notifier = new QSocketNotifier(m_inotify, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &NodeOpenWatcher::readInotify);
    // Another program may hold the node already.
    m_lookUp.start();
}

NodeOpenWatcher::~NodeOpenWatcher()
{
    stop();
}

QStringList NodeOpenWatcher::streamingInterfaceFiles(const QString& usbDevicePath)
{
    QStringList files;
    const QDir device(usbDevicePath);
    // Interfaces are the device's subfolders named "<device>:<configuration>.<interface>".
    for (const QString& name : device.entryList({QStringLiteral("*:*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString folder = device.filePath(name);
        if (readSmallFile(folder + QStringLiteral("/bInterfaceClass")) == "0e"
            && readSmallFile(folder + QStringLiteral("/bInterfaceSubClass")) == "02")
            files << folder + QStringLiteral("/bAlternateSetting");
    }
    return files;
}

void NodeOpenWatcher::readInotify()
{
    bool gone = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t length = ::read(m_inotify, buffer, sizeof buffer);
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset + ssize_t(sizeof(inotify_event)) <= length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            if (event->mask & (IN_DELETE_SELF | IN_IGNORED))
                gone = true;
            offset += ssize_t(sizeof(inotify_event)) + event->len;
        }
    }
    if (gone || !QFileInfo::exists(m_nodePath)) {
        stop();
        emit this->gone();
        return;
    }
    m_lookUp.start();
}

void NodeOpenWatcher::lookUpHolders()
{
    const QList<qint64> holders = m_options.holders(m_nodePath);
    if (holders == m_holders)
        return;
    const bool came = m_holders.isEmpty() && !holders.isEmpty();
    m_holders = holders;
    qCDebug(lcNodeWatch) << m_nodePath << "held by other programs:" << holders;
    if (holders.isEmpty()) {
        m_poll.stop();
        m_assumed.stop();
    } else if (came) {
        if (m_options.streamStateFiles.isEmpty()) {
            m_assumed.start();
        } else {
            // A stream running already is the newcomer's, which may have started it before we
            // looked, unless it is our own preview's.
            m_streaming = streamRunning() && m_options.streamsHere(m_nodePath);
            m_poll.start();
            pollStream();
        }
    }
    emit holdersChanged(m_holders);
}

void NodeOpenWatcher::pollStream()
{
    const bool running = streamRunning();
    const bool started = running && !m_streaming;
    if (running != m_streaming)
        qCDebug(lcNodeWatch) << m_nodePath << (running ? "stream started" : "stream stopped");
    m_streaming = running;
    if (started)
        emit streamStartedElsewhere();
}

bool NodeOpenWatcher::streamRunning() const
{
    for (const QString& file : m_options.streamStateFiles) {
        const QByteArray setting = readSmallFile(file);
        if (!setting.isEmpty() && setting != "0")
            return true;
    }
    return false;
}

void NodeOpenWatcher::stop()
{
    m_lookUp.stop();
    m_poll.stop();
    m_assumed.stop();
    delete m_notifier;
    if (m_inotify >= 0)
        ::close(m_inotify);
    m_inotify = -1;
}
