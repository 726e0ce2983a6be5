#pragma once

#include "model/CameraIoThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

// Lets every camera's I/O thread finish what it was asked and delivers the completions, as the
// event loop does between two user actions. True when everything is done within the deadline
// (a test's time limit, not a measured time).
inline bool settleCameraIo(int deadlineMs = 20000)
{
    const QDeadlineTimer deadline(deadlineMs);
    while (CameraIoThread::outstandingEverywhere() > 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(1);
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return CameraIoThread::outstandingEverywhere() == 0;
}
