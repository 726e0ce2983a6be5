#pragma once

#include "system/SystemTestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>

// The test build of the application (the shipped program plus its command channel) as a separate
// process, with its own config and data folders and no session bus, driven through that channel.
class CorvaneProcess {
public:
    explicit CorvaneProcess(QProcessEnvironment env = QProcessEnvironment::systemEnvironment())
    {
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/corvane-test-bus"));
        process.setProcessEnvironment(env);
    }

    ~CorvaneProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    bool start(const QStringList& arguments)
    {
        process.start(QStringLiteral(CORVANE_DRIVEN_APP_EXECUTABLE), arguments);
        return process.waitForStarted(10000);
    }

    // Whether the program has ended, waiting up to `limitMs`. It may have ended already while its
    // last answer was read, and QProcess::waitForFinished() is false for a process that has.
    bool hasEnded(int limitMs = 20000)
    {
        return process.state() == QProcess::NotRunning || process.waitForFinished(limitMs);
    }

    // Sends one command and waits for its one-line answer.
    QString command(const QString& line, int limitMs = 20000)
    {
        process.write(line.toUtf8() + '\n');
        QString answer;
        waitUntil(
            [&] {
                if (process.canReadLine()) {
                    answer = QString::fromUtf8(process.readLine()).trimmed();
                    return true;
                }
                return process.state() == QProcess::NotRunning;
            },
            limitMs);
        return answer;
    }

    // "ok x y w h" as a rectangle; empty when the widget is not shown.
    QRect geometry(const QString& objectName)
    {
        const QStringList parts = command(QStringLiteral("geometry ") + objectName).split(u' ');
        if (parts.size() != 5 || parts[0] != QLatin1String("ok"))
            return {};
        return QRect(parts[1].toInt(), parts[2].toInt(), parts[3].toInt(), parts[4].toInt());
    }

    // Waits until the window is on the screen and painted.
    bool waitForWindow()
    {
        return waitUntil([&] { return command(QStringLiteral("exposed")) == QLatin1String("ok 1")
                                      || process.state() == QProcess::NotRunning; })
               && process.state() == QProcess::Running;
    }

    qint64 framesPainted()
    {
        const QStringList parts = command(QStringLiteral("frames")).split(u' ');
        return parts.size() == 2 && parts[0] == QLatin1String("ok") ? parts[1].toLongLong() : -1;
    }

    // Waits until the preview has painted `count` more frames than now.
    bool waitForFrames(qint64 count)
    {
        const qint64 start = framesPainted();
        return start >= 0 && waitUntil([&] { return framesPainted() >= start + count; });
    }

    // SET_CUR requests the program's simulated cameras have answered so far, or -1.
    qint64 setCurRequests()
    {
        const QString answer = command(QStringLiteral("sets"));
        return answer.startsWith(QLatin1String("ok ")) ? answer.mid(3).toLongLong() : -1;
    }

    // Puts the program on this session bus instead of none.
    void useSessionBus(const QString& address)
    {
        QProcessEnvironment env = process.processEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        process.setProcessEnvironment(env);
    }

    QString standardError() { return QString::fromUtf8(process.readAllStandardError()); }

    QTemporaryDir home;
    QProcess process;
};
