#pragma once

// What the checks in the test guest share: the device-side responder's log of every request that
// reached the camera, and waiting on the event loop.

#include "WaitFor.h"

#include <QFile>
#include <QList>
#include <QString>

// One line of the responder's log: "REQ bmRequestType bRequest wValue wIndex wLength result data".
struct LoggedRequest {
    int bmRequestType = 0, bRequest = 0, wValue = 0, wIndex = 0, wLength = 0;
    QString result;
    QString data;
    double time = -1; // CLOCK_MONOTONIC seconds, from the line's "t=" field
};

inline QList<LoggedRequest> requestLog(const QString& path = qEnvironmentVariable("CORVANE_RESPONDER_LOG"))
{
    QFile file(path);
    QList<LoggedRequest> requests;
    if (!file.open(QIODevice::ReadOnly))
        return requests;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() < 7 || f[0] != "REQ")
            continue;
        LoggedRequest r;
        r.bmRequestType = f[1].toInt(nullptr, 16);
        r.bRequest = f[2].toInt(nullptr, 16);
        r.wValue = f[3].toInt(nullptr, 16);
        r.wIndex = f[4].toInt(nullptr, 16);
        r.wLength = f[5].toInt();
        r.result = QString::fromLatin1(f[6]);
        r.data = f.size() > 7 && !f[7].startsWith("t=") ? QString::fromLatin1(f[7]) : QString();
        if (f.last().startsWith("t="))
            r.time = f.last().mid(2).toDouble();
        requests.append(r);
    }
    return requests;
}
