#pragma once

#include "support/EventLoop.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <cstdlib>
#include <iostream>

// Whole-program tests wait for other processes, never asserting on how long they took.
using eventloop::waitUntil;

// CTest reports exit code 77 as "skipped" (SKIP_RETURN_CODE); used only when a tool the test
// needs cannot run on this machine.
[[noreturn]] inline void skipWholeProgram(const QString& why)
{
    std::cout << "SKIPPED: " << why.toStdString() << std::endl;
    std::exit(77);
}

inline QString requireTool(const QString& name)
{
    const QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        skipWholeProgram(name + QStringLiteral(" is not installed"));
    return path;
}

// A session bus of our own, so the test neither sees nor disturbs the user's.
class PrivateSessionBus {
public:
    PrivateSessionBus()
    {
        m_daemon.setProgram(requireTool(QStringLiteral("dbus-daemon")));
        m_daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        m_daemon.start();
        if (!m_daemon.waitForStarted(10000))
            skipWholeProgram(QStringLiteral("dbus-daemon does not start"));
        waitUntil([this] { return m_daemon.canReadLine() || m_daemon.state() == QProcess::NotRunning; });
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        if (m_address.isEmpty())
            skipWholeProgram(QStringLiteral("dbus-daemon printed no address"));
    }
    ~PrivateSessionBus()
    {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
    const QString& address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};
