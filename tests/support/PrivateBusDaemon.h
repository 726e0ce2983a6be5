#pragma once

#include "support/ChildProgram.h"

#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QString>

// A D-Bus daemon of the test's own (session configuration, so any user may own names on it),
// standing in for the session or the system bus. address() is empty when dbus-daemon is missing
// or does not start; the test then reports itself skipped.
class PrivateBusDaemon {
public:
    PrivateBusDaemon()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (program.isEmpty())
            return;
        // Its complaints (a root test run cannot raise the file limit it asks for) are not the
        // test's output.
        if (!m_daemon.start(program, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")},
                            ChildProgram::Output::read, ChildProgram::Errors::discarded))
            return;
        m_address = m_daemon.readLine(QDeadlineTimer(20000));
    }
    PrivateBusDaemon(const PrivateBusDaemon&) = delete;
    PrivateBusDaemon& operator=(const PrivateBusDaemon&) = delete;

    const QString& address() const { return m_address; }

private:
    ChildProgram m_daemon;
    QString m_address;
};
