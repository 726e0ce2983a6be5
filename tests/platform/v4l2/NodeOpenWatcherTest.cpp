#include "platform/v4l2/NodeOpenWatcher.h"

#include "support/EventLoop.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A node (a plain file here: inotify and the process table treat it alike) and a streaming
// interface's alternate-setting file, with other programs that hold the node open.
class NodeOpenWatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        writeFile(node, "");
        setStream(false);
    }
    void TearDown() override
    {
        for (auto& p : programs) {
            p->kill();
            p->waitForFinished();
        }
    }

    std::unique_ptr<NodeOpenWatcher> watch(bool streamVisible = true)
    {
        NodeOpenWatcher::Options options;
        if (streamVisible)
            options.streamStateFiles = {altSetting};
        options.pollInterval = 10ms;
        options.streamsHere = [this](const QString&) { return oursStreaming; };
        options.assumedStart = 50ms;
        auto watcher = std::make_unique<NodeOpenWatcher>(node, options);
        EXPECT_TRUE(watcher->isWatching());
        started = std::make_unique<QSignalSpy>(watcher.get(), &NodeOpenWatcher::streamStartedElsewhere);
        holders = std::make_unique<QSignalSpy>(watcher.get(), &NodeOpenWatcher::holdersChanged);
        gone = std::make_unique<QSignalSpy>(watcher.get(), &NodeOpenWatcher::gone);
        eventloop::settle();
        return watcher;
    }
    // Another program that opens the node and keeps it open until it is ended.
    QProcess* openElsewhere()
    {
        auto p = std::make_unique<QProcess>();
        p->setStandardInputFile(node);
        p->start(QStringLiteral("sleep"), {QStringLiteral("60")});
        EXPECT_TRUE(p->waitForStarted());
        programs.push_back(std::move(p));
        return programs.back().get();
    }
    static void end(QProcess* program)
    {
        program->kill();
        program->waitForFinished();
    }
    void setStream(bool running) { writeFile(altSetting, running ? "1\n" : "0\n"); }
    static void writeFile(const QString& path, const QByteArray& text)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // Lets the watcher look and poll a while (its poll runs every 10 ms here).
    static void pass() { eventloop::waitUntil([] { return false; }, 150); }
    bool waitForHolders(qsizetype count, NodeOpenWatcher& w)
    {
        return eventloop::waitUntil([&] { return w.otherHolders().size() == count; }, 5000);
    }

    QTemporaryDir dir;
    QString node = dir.filePath(QStringLiteral("video7"));
    QString altSetting = dir.filePath(QStringLiteral("bAlternateSetting"));
    std::vector<std::unique_ptr<QProcess>> programs;
    bool oursStreaming = false; // our own preview streams from the node
    std::unique_ptr<QSignalSpy> started, holders, gone;
};

TEST_F(NodeOpenWatcherTest, OurOwnOpensAndStreamsAreNotAnotherProgramsStart)
{
    auto watcher = watch();
    for (int i = 0; i < 3; ++i) {
        QFile ours(node);
        ASSERT_TRUE(ours.open(QIODevice::ReadWrite));
        setStream(true); // our own preview streaming
        pass();
        ours.close();
        setStream(false);
    }
    pass();
    EXPECT_TRUE(holders->isEmpty());
    EXPECT_TRUE(started->isEmpty());
}

TEST_F(NodeOpenWatcherTest, EachStreamStartOfAnotherProgramIsReportedWhileItHoldsTheNode)
{
    auto watcher = watch();
    QProcess* call = openElsewhere();
    ASSERT_TRUE(waitForHolders(1, *watcher));
    EXPECT_EQ(watcher->otherHolders(), QList<qint64>{call->processId()});
    pass();
    EXPECT_TRUE(started->isEmpty()) << "opened, not streaming yet";

    setStream(true);
    ASSERT_TRUE(started->wait(5000));
    pass();
    EXPECT_EQ(started->size(), 1) << "one start, however long it runs";
    // The call changes its resolution: the stream stops and starts again.
    setStream(false);
    pass();
    setStream(true);
    ASSERT_TRUE(eventloop::waitUntil([&] { return started->size() == 2; }, 5000));

    end(call);
    ASSERT_TRUE(waitForHolders(0, *watcher));
    setStream(false);
    pass();
    setStream(true); // ours, once the other program is gone
    pass();
    EXPECT_EQ(started->size(), 2);
}

TEST_F(NodeOpenWatcherTest, OurOwnPreviewStreamingWhenAnotherProgramComesIsNotItsStart)
{
    auto watcher = watch();
    oursStreaming = true;
    setStream(true);
    openElsewhere();
    ASSERT_TRUE(waitForHolders(1, *watcher));
    pass();
    EXPECT_TRUE(started->isEmpty());
    // Our preview gives the camera up to the other program, which starts its stream.
    oursStreaming = false;
    setStream(false);
    pass();
    setStream(true);
    EXPECT_TRUE(started->wait(5000));
}

// A program may open the node and start its stream before the watcher has looked.
TEST_F(NodeOpenWatcherTest, AStreamAlreadyRunningWhenAnotherProgramIsFirstSeenIsItsStart)
{
    auto watcher = watch();
    setStream(true);
    openElsewhere();
    ASSERT_TRUE(waitForHolders(1, *watcher));
    EXPECT_TRUE(eventloop::waitUntil([&] { return !started->isEmpty(); }, 5000));
    pass();
    EXPECT_EQ(started->size(), 1);
}

TEST_F(NodeOpenWatcherTest, SeveralOpenersAreFollowedUntilTheLastLetsGo)
{
    auto watcher = watch();
    QProcess* first = openElsewhere();
    QProcess* second = openElsewhere();
    ASSERT_TRUE(waitForHolders(2, *watcher));
    end(first);
    ASSERT_TRUE(waitForHolders(1, *watcher));
    EXPECT_EQ(watcher->otherHolders(), QList<qint64>{second->processId()});
    setStream(true);
    EXPECT_TRUE(started->wait(5000)) << "one program still holds the node";
    end(second);
    ASSERT_TRUE(waitForHolders(0, *watcher));
    EXPECT_EQ(holders->last().at(0).value<QList<qint64>>(), QList<qint64>{});
}

TEST_F(NodeOpenWatcherTest, WhereTheStreamCannotBeSeenAnOpenCountsAsItsStart)
{
    auto watcher = watch(false);
    openElsewhere();
    ASSERT_TRUE(waitForHolders(1, *watcher));
    EXPECT_TRUE(eventloop::waitUntil([&] { return !started->isEmpty(); }, 5000));
    pass();
    EXPECT_EQ(started->size(), 1);
}

TEST_F(NodeOpenWatcherTest, AnUnpluggedCameraEndsTheWatch)
{
    auto watcher = watch();
    QProcess* call = openElsewhere();
    ASSERT_TRUE(waitForHolders(1, *watcher));
    ASSERT_TRUE(QFile::remove(node));
    ASSERT_TRUE(gone->wait(5000));
    EXPECT_FALSE(watcher->isWatching());
    setStream(true);
    end(call);
    pass();
    EXPECT_TRUE(started->isEmpty());
    EXPECT_EQ(gone->size(), 1);
}

TEST_F(NodeOpenWatcherTest, ANodeThatCannotBeWatchedSaysSo)
{
    NodeOpenWatcher watcher(dir.filePath(QStringLiteral("missing")), {});
    EXPECT_FALSE(watcher.isWatching());
}

// The streaming interfaces are the device's video-streaming ones (class 14, subclass 2).
TEST(NodeOpenWatcherFiles, StreamingInterfacesAreFoundBesideTheControlInterface)
{
    QTemporaryDir device;
    const auto add = [&](const QString& name, const char* cls, const char* sub) {
        QDir(device.path()).mkpath(name);
        for (auto [file, text] : {std::pair{"bInterfaceClass", cls}, std::pair{"bInterfaceSubClass", sub},
                                  std::pair{"bAlternateSetting", " 0"}}) {
            QFile f(device.filePath(name + QLatin1Char('/') + QLatin1String(file)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(text) + '\n');
        }
    };
    add(QStringLiteral("1-1:1.0"), "0e", "01"); // video control
    add(QStringLiteral("1-1:1.1"), "0e", "02"); // video streaming
    add(QStringLiteral("1-1:1.2"), "01", "02"); // audio streaming
    QDir(device.path()).mkpath(QStringLiteral("power"));
    EXPECT_EQ(NodeOpenWatcher::streamingInterfaceFiles(device.path()),
              QStringList{device.filePath(QStringLiteral("1-1:1.1/bAlternateSetting"))});
}

} // namespace
