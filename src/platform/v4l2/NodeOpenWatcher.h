#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>

class QSocketNotifier;

// Tells when another program starts streaming from a camera's video node. Many cameras reset
// their controls when a stream starts, and the kernel keeps no record of it, so whoever wants the
// user's settings back has to know when that happened.
//
// The node is watched with inotify: every open and close of it (by anyone) wakes the watcher,
// which then looks up who holds the node among the user's processes other than this one
// (NodeHolders): this process opens the node itself, for the controls and for the preview, and
// those opens do not count. While another program holds the node, the camera's streaming
// interfaces are looked at every pollInterval: the kernel's UVC driver selects an alternate
// setting other than 0 on an isochronous camera's streaming interface for exactly as long as a
// stream runs. Each start of a stream while another program holds the node is reported. A stream
// running when the other program is first seen counts as its start (a program may open the node
// and start streaming before the watcher has looked), unless this process streams from the node
// itself (our own preview, which has the node's buffers mapped).
//
// A camera whose stream cannot be seen that way (no streaming-interface files: a bulk camera,
// whose stream runs on alternate setting 0) reports a start assumedStart after another program
// began holding the node.
//
// The node going away (the camera unplugged) ends the watch with gone().
class NodeOpenWatcher : public QObject {
    Q_OBJECT
public:
    struct Options {
        // sysfs files holding each streaming interface's current alternate setting.
        QStringList streamStateFiles;
        // Process IDs other than ours that hold the node; NodeHolders over /proc unless set.
        std::function<QList<qint64>(const QString& nodePath)> holders;
        // Whether this process streams from the node; its memory maps unless set.
        std::function<bool(const QString& nodePath)> streamsHere;
        std::chrono::milliseconds pollInterval{50};
        std::chrono::milliseconds assumedStart{500};
    };

    NodeOpenWatcher(QString nodePath, Options options, QObject* parent = nullptr);
    ~NodeOpenWatcher() override;

    // False when the node could not be watched, and once it is gone.
    bool isWatching() const { return m_inotify >= 0; }
    // The other programs holding the node, as last looked up.
    const QList<qint64>& otherHolders() const { return m_holders; }
    bool isStreaming() const { return m_streaming; }

    // The sysfs files of the streaming interfaces of the USB device in `usbDevicePath` (interface
    // class 14, subclass 2), for Options::streamStateFiles.
    static QStringList streamingInterfaceFiles(const QString& usbDevicePath);

signals:
    // Another program's stream started (the camera may just have reset its controls).
    void streamStartedElsewhere();
    // The set of other programs holding the node changed.
    void holdersChanged(const QList<qint64>& holders);
    void gone();

private:
    void readInotify();
    void lookUpHolders();
    void pollStream();
    bool streamRunning() const;
    void stop();

    QString m_nodePath;
    Options m_options;
    int m_inotify = -1;
    QPointer<QSocketNotifier> m_notifier;
    QTimer m_lookUp;   // coalesces a burst of opens and closes into one look-up
    QTimer m_poll;     // the streaming interfaces, while another program holds the node
    QTimer m_assumed;  // the start assumed where the stream cannot be seen
    QList<qint64> m_holders;
    bool m_streaming = false;
};
