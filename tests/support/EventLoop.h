#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <functional>

// Waiting on the event loop without timing anything: tests assert on what happened, never on
// how long it took.
namespace eventloop {

// Lets work queued on the event loop run: deferred refreshes after a model announcement, queued
// signals, a view's deferred redraw. Each pass may queue the next step, hence a few passes.
inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Polls the condition while serving our own event loop, for work done elsewhere (another
// process, another thread), with a generous limit: false only when it never came true.
inline bool waitUntil(const std::function<bool()>& condition, int limitMs = 20000)
{
    QDeadlineTimer deadline(limitMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

} // namespace eventloop
