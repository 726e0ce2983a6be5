/*
 * Tests LauncherDelegate against a fake Workspace that records each launch. When launching
 * finishes, the delegate launches the bundle left after removing four components from the helper's
 * path, with --background. It does this only when no running entry's identifier equals the
 * application identifier exactly. A failed launch is not retried, and a second delegate sees what
 * the first launch added to the running list.
 */
#include "launcher/LauncherDelegate.h"
#include "platform/desktop/Workspace.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <ostream>

// Readable failure messages for QString values.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

const QString kAppId = QStringLiteral("app.corvane.Corvane");
const QString kHelperBundle = QStringLiteral("/opt/corvane/Corvane.app/Contents/Library/LoginItems/Helper.app");

class FakeWorkspace : public Workspace {
public:
    // Returned as runningApplications gives them; std::nullopt is an entry with no identifier.
    QList<std::optional<QString>> running;
    QStringList launches;
    QStringList lastArguments;
    bool launchSucceeds = true;
    // What a launch does to the running list, as a real launch would.
    bool launchMakesItRun = false;

    QList<std::optional<QString>> runningApplications() const override { return running; }
    // Records every call, and adds kAppId to running only when launchSucceeds and launchMakesItRun
    // both hold.
    bool launchApplication(const QString& path, const QStringList& arguments) override
    {
        launches.append(path);
        lastArguments = arguments;
        if (launchSucceeds && launchMakesItRun)
            running.append(kAppId);
        return launchSucceeds;
    }
};

struct RunningCase {
    const char* name;
    QList<std::optional<QString>> running;
    bool expectLaunch;
};

class LauncherRunningTest : public ::testing::TestWithParam<RunningCase> {};

TEST_P(LauncherRunningTest, LaunchesOnlyWhenNoEntryCarriesTheApplicationsIdentifier)
{
    FakeWorkspace workspace;
    workspace.running = GetParam().running;
    LauncherDelegate delegate(workspace, kHelperBundle, kAppId);

    delegate.applicationDidFinishLaunching();

    if (GetParam().expectLaunch) {
        // Four components off the helper path: Helper.app, LoginItems, Library and Contents go,
        // leaving /opt/corvane/Corvane.app.
        EXPECT_EQ(workspace.launches, QStringList{QStringLiteral("/opt/corvane/Corvane.app")});
        // A login start: the application decides from its preference whether to show a window.
        EXPECT_EQ(workspace.lastArguments, QStringList{QStringLiteral("--background")});
    } else
        EXPECT_TRUE(workspace.launches.isEmpty()) << workspace.launches.join(u',').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Workspaces, LauncherRunningTest,
    ::testing::Values(
        RunningCase{"NothingRunning", {}, true},
        RunningCase{"OnlyUnnamedEntries", {std::nullopt, std::nullopt}, true},
        RunningCase{"OthersRunning", {QStringLiteral("org.freedesktop.Notifications"), std::nullopt}, true},
        // Equality is exact text: the launcher's own identifier and a prefix are not the app.
        RunningCase{"OnlyTheLauncherItself", {kAppId + QStringLiteral(".Helper")}, true},
        RunningCase{"PrefixOfTheIdentifier", {QStringLiteral("app.corvane")}, true},
        RunningCase{"DifferentCase", {QStringLiteral("app.corvane.corvane")}, true},
        RunningCase{"ApplicationRunning", {std::nullopt, kAppId}, false},
        RunningCase{"ApplicationRunningFirst", {kAppId, QStringLiteral("org.other")}, false}),
    [](const ::testing::TestParamInfo<RunningCase>& info) { return std::string(info.param.name); });

// Both delegates share one workspace: the first launch appends kAppId to running, so the second
// finds it and launches nothing, leaving one launch.
TEST(LauncherDelegateTest, SecondStartWhileTheApplicationRunsLaunchesNothingMore)
{
    FakeWorkspace workspace;
    workspace.launchMakesItRun = true;

    LauncherDelegate(workspace, kHelperBundle, kAppId).applicationDidFinishLaunching();
    LauncherDelegate(workspace, kHelperBundle, kAppId).applicationDidFinishLaunching();

    EXPECT_EQ(workspace.launches.size(), 1);
}

// Four components off /Helper.app stop at the root, so the one recorded launch is "/". The fake
// reports failure and nothing launches again.
TEST(LauncherDelegateTest, FailedLaunchIsNotRetriedAndDoesNotFail)
{
    FakeWorkspace workspace;
    workspace.launchSucceeds = false;
    LauncherDelegate delegate(workspace, QStringLiteral("/Helper.app"), kAppId);

    delegate.applicationDidFinishLaunching();

    EXPECT_EQ(workspace.launches, QStringList{QStringLiteral("/")});
}

TEST(LauncherDelegateTest, RemovesPathComponentsLikeAPathNotLikeAString)
{
    struct Case {
        QString path;
        int count;
        QString expected;
    };
    // Traced: a trailing slash and an empty component from "//" do not count, so
    // /a/b//c/d/Helper.app loses Helper.app, d, c and b to give /a. A relative path of exactly
    // four components gives an empty QString, and one of five keeps its first, x.
    const Case cases[] = {
        {kHelperBundle, 4, QStringLiteral("/opt/corvane/Corvane.app")},
        {kHelperBundle + QStringLiteral("/"), 4, QStringLiteral("/opt/corvane/Corvane.app")},
        {QStringLiteral("/a/b//c/d/Helper.app"), 4, QStringLiteral("/a")},
        {QStringLiteral("/b/c/d/Helper.app"), 4, QStringLiteral("/")},
        {QStringLiteral("/Helper.app"), 4, QStringLiteral("/")},
        {QStringLiteral("c/d/e/Helper.app"), 4, QString()},
        {QStringLiteral("x/c/d/e/Helper.app"), 4, QStringLiteral("x")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LauncherDelegate::removingLastPathComponents(c.path, c.count), c.expected) << c.path.toStdString();
}

} // namespace
