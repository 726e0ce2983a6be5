#pragma once

#include "support/EventLoop.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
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

// A virtual X server of our own; it picks a free display number and tells us.
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        m_server.setProgram(requireTool(QStringLiteral("Xvfb")));
        m_server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                               QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp")});
        m_server.start();
        if (!m_server.waitForStarted(10000))
            skipWholeProgram(QStringLiteral("Xvfb does not start"));
        waitUntil([this] { return m_server.canReadLine() || m_server.state() == QProcess::NotRunning; });
        const QString number = QString::fromUtf8(m_server.readLine()).trimmed();
        if (number.isEmpty())
            skipWholeProgram(QStringLiteral("Xvfb cannot open a display: ") + QString::fromUtf8(m_server.readAllStandardError()));
        m_display = QLatin1Char(':') + number;
    }
    ~VirtualDisplay()
    {
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(5000);
    }
    const QString& name() const { return m_display; }

    // The environment of a program on this display: Qt's X11 plugin with raster painting
    // (software GL on a virtual display would cost several times the CPU), never Wayland.
    QProcessEnvironment environment(QProcessEnvironment env = QProcessEnvironment::systemEnvironment()) const
    {
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    }

    // How many top-level windows titled `title` the X server shows (mapped and viewable), as
    // xwininfo sees them.
    int viewableWindowsTitled(const QString& title) const
    {
        const QString xwininfo = requireTool(QStringLiteral("xwininfo"));
        QProcess tree;
        tree.start(xwininfo, {QStringLiteral("-display"), m_display, QStringLiteral("-root"), QStringLiteral("-tree")});
        if (!tree.waitForFinished(30000))
            return -1;
        int viewable = 0;
        const QString quoted = QLatin1Char('"') + title + QLatin1Char('"');
        for (const QString& line : QString::fromUtf8(tree.readAllStandardOutput()).split(u'\n')) {
            if (!line.contains(quoted))
                continue;
            QProcess info;
            info.start(xwininfo, {QStringLiteral("-display"), m_display, QStringLiteral("-id"),
                                  line.trimmed().section(u' ', 0, 0)});
            if (info.waitForFinished(30000) && info.readAllStandardOutput().contains("Map State: IsViewable"))
                ++viewable;
        }
        return viewable;
    }

    // A screenshot of the whole screen as the X server has it, taken by ImageMagick.
    QImage screenshot(const QString& file) const
    {
        QProcess import;
        import.start(requireTool(QStringLiteral("import")),
                     {QStringLiteral("-display"), m_display, QStringLiteral("-window"), QStringLiteral("root"), file});
        if (!import.waitForFinished(30000) || import.exitCode() != 0)
            return {};
        return QImage(file);
    }

private:
    QProcess m_server;
    QString m_display;
};
