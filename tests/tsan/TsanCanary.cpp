// Proves that the thread sanitizer run can still see a race in our code, with the options and
// suppressions that run uses (tools/tsan-test.sh runs it before the suite): a run that reports
// nothing only means something when a known race would have been reported.
//   corvane_tsan_canary race      two threads write one int unordered: must be reported
//   corvane_tsan_canary queued    a value handed to the main thread by a queued call and nothing
//                                 else, as code that forgot the mailbox would: must be reported,
//                                 since Qt's own ordering of the post is invisible
//   corvane_tsan_canary mailbox   the same value handed over through CrossThreadMailbox: must not
//                                 be reported
#include "foundation/CrossThreadMailbox.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

int shared = 0;

int race()
{
    std::thread other([] { shared = 1; });
    shared = 2;
    other.join();
    return 0;
}

// The worker writes `shared`, then hands over to the main thread, which reads it. The main thread
// takes the event from the queue itself once a relaxed flag (no ordering for the sanitizer) says
// it was posted, so that nothing else orders the two threads: an event loop woken through its
// eventfd would order them by that, on some runs only.
int handOver(int argc, char** argv, bool throughMailbox)
{
    QCoreApplication application(argc, argv);
    CrossThreadMailbox mailbox;
    int seen = 0;
    auto read = [&] { seen = shared; };
    std::atomic<bool> posted{false};
    std::thread worker([&] {
        shared = 42;
        if (throughMailbox)
            mailbox.post(read);
        else
            QMetaObject::invokeMethod(&mailbox, read, Qt::QueuedConnection);
        posted.store(true, std::memory_order_relaxed);
    });
    while (!posted.load(std::memory_order_relaxed))
        std::this_thread::yield();
    QCoreApplication::sendPostedEvents();
    worker.join();
    return seen == 42 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "race") == 0)
        return race();
    if (std::strcmp(mode, "queued") == 0)
        return handOver(argc, argv, false);
    if (std::strcmp(mode, "mailbox") == 0)
        return handOver(argc, argv, true);
    std::fprintf(stderr, "usage: corvane_tsan_canary race|queued|mailbox\n");
    return 2;
}
