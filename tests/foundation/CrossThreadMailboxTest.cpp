#include "foundation/CrossThreadMailbox.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

// Camera I/O threads and the preview's streaming threads hand their results to the window's
// thread through this mailbox: every call must run there, in each sender's order, and none may
// run once the mailbox's owner is gone (the calls reach into it).

TEST(CrossThreadMailboxTest, CallsFromManyThreadsRunOnItsThreadInEachSendersOrder)
{
    CrossThreadMailbox mailbox;
    constexpr int kThreads = 4;
    constexpr int kCalls = 200;
    std::vector<std::vector<int>> received(kThreads);
    int wrongThread = 0;
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t) {
        senders.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) {
                mailbox.post([&, t, i] {
                    if (QThread::currentThread() != mailbox.thread())
                        ++wrongThread;
                    received[t].push_back(i);
                });
            }
        });
    }
    for (std::thread& sender : senders)
        sender.join();
    // Nothing runs before this thread takes its events.
    for (const auto& calls : received)
        EXPECT_TRUE(calls.empty());

    mailbox.runPosted();

    EXPECT_EQ(wrongThread, 0);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(received[t].size(), size_t(kCalls)) << "sender " << t;
        for (int i = 0; i < kCalls; ++i)
            EXPECT_EQ(received[t][i], i) << "sender " << t;
    }
}

TEST(CrossThreadMailboxTest, CallsWaitingWhenItIsDestroyedAreDroppedWithWhatTheyHold)
{
    auto held = std::make_shared<int>(0);
    bool ran = false;
    {
        CrossThreadMailbox mailbox;
        std::thread sender([&, held] {
            for (int i = 0; i < 3; ++i)
                mailbox.post([&ran, held] { ran = true; });
        });
        sender.join();
        EXPECT_GT(held.use_count(), 1);
    }
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(ran);
    EXPECT_EQ(held.use_count(), 1) << "a dropped call's captures were not released";
}
