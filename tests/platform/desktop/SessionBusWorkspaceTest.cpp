#include "platform/desktop/ApplicationInstance.h"
#include "platform/desktop/SessionBusWorkspace.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

namespace {

QDBusConnection unreachableBus()
{
    return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/corvane-test-bus"),
                                         QStringLiteral("corvane-unreachable"));
}

bool waitForFile(const QString& path)
{
    QDeadlineTimer deadline(10000);
    while (!QFile::exists(path) && !deadline.hasExpired())
        QThread::msleep(20);
    return QFile::exists(path);
}

// Lays out <dir>/<bundle>/<executable> as a shell script that leaves a mark next to itself: a
// file "launched" holding its arguments, each followed by '|'.
QString makeStubBundle(const QTemporaryDir& dir, const QString& bundle, const QString& executable, bool runnable)
{
    const QString bundlePath = dir.filePath(bundle);
    QDir().mkpath(bundlePath);
    QFile script(QDir(bundlePath).filePath(executable));
    script.open(QIODevice::WriteOnly);
    script.write("#!/bin/sh\nprintf '%s|' \"$@\" > \"$(dirname \"$0\")/launched\"\n");
    script.close();
    if (runnable)
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    return bundlePath;
}

TEST(WorkspaceTest, BundleExecutableIsNamedAfterTheBundle)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("/opt/Corvane.app"), QStringLiteral("/opt/Corvane.app/Corvane")},
        {QStringLiteral("/opt/Corvane.app/"), QStringLiteral("/opt/Corvane.app/Corvane")},
        {QStringLiteral("/opt/My.Cam.app"), QStringLiteral("/opt/My.Cam.app/My.Cam")},
        {QStringLiteral("/opt/Plain"), QStringLiteral("/opt/Plain/Plain")},
    };
    for (const auto& [bundle, executable] : cases)
        EXPECT_EQ(Workspace::bundleExecutable(bundle), executable) << bundle.toStdString();
}

TEST(SessionBusWorkspaceTest, LaunchStartsTheBundlesExecutable)
{
    QTemporaryDir dir;
    const QString bundle = makeStubBundle(dir, QStringLiteral("Stub.app"), QStringLiteral("Stub"), true);
    SessionBusWorkspace workspace(unreachableBus());

    EXPECT_TRUE(workspace.launchApplication(bundle, {QStringLiteral("--background"), QStringLiteral("two words")}));

    const QString launched = QDir(bundle).filePath(QStringLiteral("launched"));
    ASSERT_TRUE(waitForFile(launched));
    // Written by the stub as it starts (the file may show before its text); each argument
    // arrives whole, as given.
    QByteArray arguments;
    for (QDeadlineTimer deadline(10000); !deadline.hasExpired() && arguments.isEmpty(); QThread::msleep(20)) {
        QFile file(launched);
        if (file.open(QIODevice::ReadOnly))
            arguments = file.readAll();
    }
    EXPECT_EQ(arguments, "--background|two words|");
}

TEST(SessionBusWorkspaceTest, LaunchFailsForWhatIsNotAnApplicationBundle)
{
    QTemporaryDir dir;
    const QString wrongName = makeStubBundle(dir, QStringLiteral("Stub.app"), QStringLiteral("Other"), true);
    const QString notRunnable = makeStubBundle(dir, QStringLiteral("Plain.app"), QStringLiteral("Plain"), false);
    SessionBusWorkspace workspace(unreachableBus());

    for (const QString& path : {wrongName, notRunnable, dir.filePath(QStringLiteral("Missing.app")), QStringLiteral("/")})
        EXPECT_FALSE(workspace.launchApplication(path, {})) << path.toStdString();
}

TEST(SessionBusWorkspaceTest, WithoutABusNothingRunsAndTheNameIsNotOwned)
{
    SessionBusWorkspace workspace(unreachableBus());
    EXPECT_TRUE(workspace.runningApplications().isEmpty());

    ApplicationInstance instance(QStringLiteral("app.corvane.Test"), unreachableBus());
    EXPECT_FALSE(instance.ownsName());
}

} // namespace
