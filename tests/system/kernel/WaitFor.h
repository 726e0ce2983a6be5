#pragma once

// Waiting on the event loop, for the checks that run in the test guest.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

// Runs the event loop until the condition holds or the limit passes. The default limit is
// generous: the guest is an emulated machine, and a limit only ends a check that would never pass.
inline bool waitFor(const std::function<bool()>& condition, int milliseconds = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}
