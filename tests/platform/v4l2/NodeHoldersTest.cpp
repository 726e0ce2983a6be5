#include "platform/v4l2/NodeHolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

constexpr uid_t kOtherUser = 4321;

// A process table of our own making: /proc/<pid>/{comm,exe,fd/N} with the descriptors as links to
// files, as the kernel shows them, and a folder of desktop entries.
class FakeProcessTable {
public:
    FakeProcessTable()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("proc"));
        QDir(m_dir.path()).mkpath(QStringLiteral("dev/v4l/by-id"));
        QDir(m_dir.path()).mkpath(QStringLiteral("bin"));
        QDir(m_dir.path()).mkpath(QStringLiteral("applications"));
        touch(node());
        touch(otherNode());
        QFile::link(node(), path(QStringLiteral("dev/v4l/by-id/usb-Camera-video-index0")));
    }

    QString path(const QString& relative) const { return m_dir.filePath(relative); }
    QString node() const { return path(QStringLiteral("dev/video0")); }
    QString otherNode() const { return path(QStringLiteral("dev/video2")); }

    // A process running `program` (a file in bin/) with these files open.
    void addProcess(qint64 pid, const QString& program, const QStringList& openFiles, uid_t owner = ::getuid())
    {
        const QString folder = path(QStringLiteral("proc/%1").arg(pid));
        QDir().mkpath(folder + QStringLiteral("/fd"));
        write(folder + QStringLiteral("/comm"), program.left(15) + QLatin1Char('\n'));
        const QString binary = path(QStringLiteral("bin/") + program);
        touch(binary);
        QFile::link(binary, folder + QStringLiteral("/exe"));
        int fd = 0;
        for (const QString& file : openFiles)
            QFile::link(file, folder + QStringLiteral("/fd/%1").arg(fd++));
        if (owner != ::getuid())
            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), owner, owner), 0) << "tests run as root";
    }

    void addDesktopEntry(const QString& file, const QString& contents)
    {
        write(path(QStringLiteral("applications/") + file), contents);
    }

    NodeHolders::Where where() const
    {
        NodeHolders::Where w = NodeHolders::Where::here();
        w.procRoot = path(QStringLiteral("proc"));
        w.applicationFolders = {path(QStringLiteral("applications"))};
        w.ownPid = 100;
        return w;
    }

private:
    static void touch(const QString& file) { write(file, {}); }
    static void write(const QString& file, const QString& text)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }

    QTemporaryDir m_dir;
};

struct HolderCase {
    const char* name;
    std::function<void(FakeProcessTable&)> setUp;
    QList<NodeHolders::Holder> expected;
    QString described;
};

class NodeHoldersTest : public ::testing::TestWithParam<HolderCase> {};

TEST_P(NodeHoldersTest, NamesTheUsersProgramsThatHoldTheNode)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "another user's process needs a folder owned by another user: run as root";
    FakeProcessTable table;
    GetParam().setUp(table);
    const auto holders = NodeHolders::of(table.node(), table.where());
    EXPECT_EQ(holders, GetParam().expected);
    EXPECT_EQ(NodeHolders::describe(holders, QStringLiteral("another user's program")), GetParam().described);
}

INSTANTIATE_TEST_SUITE_P(
    ProcessTables, NodeHoldersTest,
    ::testing::Values(
        HolderCase {"NobodyHoldsIt",
                    [](FakeProcessTable& t) { t.addProcess(200, QStringLiteral("bash"), {t.otherNode()}); },
                    {}, QStringLiteral("another user's program")},
        HolderCase {"OurOwnProcessIsLeftOut",
                    [](FakeProcessTable& t) { t.addProcess(100, QStringLiteral("corvane"), {t.node()}); },
                    {}, QStringLiteral("another user's program")},
        HolderCase {"AnotherProgramByItsCommandName",
                    [](FakeProcessTable& t) {
                        t.addProcess(100, QStringLiteral("corvane"), {t.node()});
                        t.addProcess(4242, QStringLiteral("v4l2-ctl"), {t.otherNode(), t.node()});
                    },
                    {{4242, QStringLiteral("v4l2-ctl")}}, QStringLiteral("v4l2-ctl (PID 4242)")},
        HolderCase {"OpenedThroughALinkToTheNode",
                    [](FakeProcessTable& t) {
                        t.addProcess(300, QStringLiteral("ffmpeg"),
                                     {t.path(QStringLiteral("dev/v4l/by-id/usb-Camera-video-index0"))});
                    },
                    {{300, QStringLiteral("ffmpeg")}}, QStringLiteral("ffmpeg (PID 300)")},
        HolderCase {"TheDesktopEntrysNameWhereItsProgramMatches",
                    [](FakeProcessTable& t) {
                        t.addProcess(500, QStringLiteral("zoom.real"), {t.node()});
                        t.addDesktopEntry(QStringLiteral("call.desktop"),
                                          QStringLiteral("[Desktop Entry]\nType=Application\nName=Video Call\n"
                                                         "Exec=env QT_SCALE=1 \"%1\" %U\n"
                                                         "[Desktop Action New]\nName=New Meeting\n")
                                              .arg(t.path(QStringLiteral("bin/zoom.real"))));
                        t.addDesktopEntry(QStringLiteral("other.desktop"),
                                          QStringLiteral("[Desktop Entry]\nName=Other\nExec=/usr/bin/other\n"));
                    },
                    {{500, QStringLiteral("Video Call")}}, QStringLiteral("Video Call (PID 500)")},
        HolderCase {"AnotherUsersProgramIsNotLookedInto",
                    [](FakeProcessTable& t) { t.addProcess(600, QStringLiteral("obs"), {t.node()}, kOtherUser); },
                    {}, QStringLiteral("another user's program")},
        HolderCase {"SeveralInTheOrderOfTheirIds",
                    [](FakeProcessTable& t) {
                        t.addProcess(90, QStringLiteral("cheese"), {t.node()});
                        t.addProcess(7, QStringLiteral("v4l2-ctl"), {t.node()});
                    },
                    {{7, QStringLiteral("v4l2-ctl")}, {90, QStringLiteral("cheese")}},
                    QStringLiteral("v4l2-ctl (PID 7), cheese (PID 90)")},
        HolderCase {"AProcessGoneMidwayDoesNotCount",
                    [](FakeProcessTable& t) {
                        // Its folder is still listed, but its files and descriptors are gone.
                        QDir().mkpath(t.path(QStringLiteral("proc/700")));
                        t.addProcess(800, QStringLiteral("guvc"), {t.path(QStringLiteral("dev/gone")), t.node()});
                        QFile::remove(t.path(QStringLiteral("proc/800/comm")));
                    },
                    {{800, QStringLiteral("guvc")}}, QStringLiteral("guvc (PID 800)")}),
    [](const ::testing::TestParamInfo<HolderCase>& info) { return std::string(info.param.name); });

TEST(NodeHolders, ANodeThatIsGoneHasNoHolders)
{
    FakeProcessTable table;
    table.addProcess(4242, QStringLiteral("v4l2-ctl"), {table.node()});
    QFile::remove(table.node());
    EXPECT_TRUE(NodeHolders::of(table.node(), table.where()).isEmpty());
}

// The real process table: a child of ours that holds a file open is found by its command name,
// while we, holding it too, are not.
TEST(NodeHolders, FindsAChildProcessInTheRealProcessTable)
{
    QTemporaryDir dir;
    const QString held = dir.filePath(QStringLiteral("node"));
    QFile mine(held);
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    QProcess child;
    child.setStandardInputFile(held);
    child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted());
    const auto holders = NodeHolders::of(held);
    const qint64 childPid = child.processId();
    child.kill();
    child.waitForFinished();
    ASSERT_EQ(holders.size(), 1);
    EXPECT_EQ(holders.first().pid, childPid);
    EXPECT_EQ(holders.first().name, QStringLiteral("sleep"));
}

} // namespace
