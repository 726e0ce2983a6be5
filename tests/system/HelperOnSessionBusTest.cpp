/*
 * Runs the built Helper against a private session bus and checks whether it starts the
 * application, depending on which names are owned on that bus. The fixture lays out a bundle in a
 * temporary directory whose application is a shell stub that records each start. It then points
 * the Helper's DBUS_SESSION_BUS_ADDRESS at the private bus and collects the Helper's merged
 * output. Each test first sets up the bus (its own name, another name, or the real application),
 * then calls startHelper and waits for the Helper's log line. A last test gives the Helper an
 * unreachable bus and expects it to launch anyway.
 */
#include "system/CorvaneProcess.h"
#include "system/SystemTestSupport.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

// Lays out <dir>/Corvane.app with a copy of the built Helper in its login-items folder and a
// stub application that appends a line to Corvane.app/starts each time it is started.
// Returns the application bundle's path; the Helper copy is at helperIn(bundle).
QString layOutBundle(const QTemporaryDir& dir)
{
    const QString appBundle = dir.filePath(QStringLiteral("Corvane.app"));
    const QString helperBundle = appBundle + QStringLiteral("/Contents/Library/LoginItems/Helper.app");
    // mkpath creates every missing directory down to Helper.app. An empty result tells SetUp or
    // the caller that the layout failed.
    if (!QDir().mkpath(helperBundle)
        || !QFile::copy(QStringLiteral(CORVANE_HELPER_EXECUTABLE), helperBundle + QStringLiteral("/Helper")))
        return {};
    QFile stub(appBundle + QStringLiteral("/Corvane"));
    if (!stub.open(QIODevice::WriteOnly))
        return {};
    // Each run appends one "started" line to a starts file beside the stub, so the file's line
    // count equals the number of launches.
    stub.write("#!/bin/sh\necho started >> \"$(dirname \"$0\")/starts\"\n");
    stub.close();
    // Adds owner execute on top of the existing bits so the Helper can run the stub directly.
    stub.setPermissions(stub.permissions() | QFileDevice::ExeOwner);
    return appBundle;
}

QString helperIn(const QString& appBundle)
{
    // Must match the location layOutBundle copies the Helper to.
    return appBundle + QStringLiteral("/Contents/Library/LoginItems/Helper.app/Helper");
}

// Helper on a private session bus: what it launches depends on the names owned there.
class HelperOnSessionBusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        appBundle = layOutBundle(dir);
        // Failing here ends the test before its body runs.
        ASSERT_FALSE(appBundle.isEmpty());
        helperExecutable = helperIn(appBundle);
    }

    void TearDown() override
    {
        // Only a Helper that is still running is killed; waiting lets it be reaped before the
        // QProcess is destroyed.
        if (helper.state() != QProcess::NotRunning) {
            helper.kill();
            helper.waitForFinished(5000);
        }
    }

    void startHelper()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Replacing only the bus address keeps the rest of the user's environment while hiding the
        // real session bus from the Helper.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        // Turns on the debug category that carries the Helper's decision line.
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("corvane.launcher.debug=true"));
        helper.setProcessEnvironment(env);
        // Qt's log goes to stderr, so stdout and stderr are merged to let readAll capture it.
        helper.setProcessChannelMode(QProcess::MergedChannels);
        helper.start(helperExecutable, {});
        ASSERT_TRUE(helper.waitForStarted(10000));
    }

    // Helper reports its decision in its log; once it has, it will do nothing more.
    bool waitForHelperToSay(const QString& text)
    {
        // Stops polling early if the Helper exits; the final contains check then tells "said it"
        // apart from "exited first".
        return waitUntil([&] {
            output += QString::fromUtf8(helper.readAll());
            return output.contains(text) || helper.state() == QProcess::NotRunning;
        }) && output.contains(text);
    }

    QStringList starts() const
    {
        QFile file(appBundle + QStringLiteral("/starts"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // For example "started\nstarted\n" gives two entries; a missing file means no start and
        // gives an empty list.
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir dir;
    PrivateSessionBus bus;
    QString appBundle;
    QString helperExecutable;
    // Declared after dir and bus, so it is destroyed before them and the Helper never outlives its
    // bus or its bundle.
    QProcess helper;
    QString output;
};

TEST_F(HelperOnSessionBusTest, LaunchesNothingWhileTheApplicationOwnsItsName)
{
    QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), QStringLiteral("corvane-as-app"));
    ASSERT_TRUE(connection.isConnected());
    // The bundle id is owned before the Helper starts, so the Helper should find the application
    // running.
    ASSERT_TRUE(connection.registerService(QStringLiteral(CORVANE_BUNDLE_ID)));

    startHelper();

    ASSERT_TRUE(waitForHelperToSay(QStringLiteral("is running; nothing to launch"))) << output.toStdString();
    EXPECT_TRUE(starts().isEmpty());
    EXPECT_EQ(helper.state(), QProcess::Running) << "the launcher stays idle until it is ended";
    // Closing the connection releases the bundle id on the bus.
    QDBusConnection::disconnectFromBus(QStringLiteral("corvane-as-app"));
}

TEST_F(HelperOnSessionBusTest, LaunchesTheApplicationBundleOnceWhenItIsNotRunning)
{
    // Another program's name on the bus must not count as the application.
    QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), QStringLiteral("corvane-other"));
    // A name that only starts with the bundle id.
    ASSERT_TRUE(connection.registerService(QStringLiteral(CORVANE_BUNDLE_ID ".Other")));

    startHelper();

    ASSERT_TRUE(waitForHelperToSay(QStringLiteral("launching"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QDir::cleanPath(appBundle))) << output.toStdString();
    // The stub writes its line after the Helper logs, so the test waits for the line before
    // counting exactly one.
    ASSERT_TRUE(waitUntil([&] { return !starts().isEmpty(); }));
    EXPECT_EQ(starts().size(), 1);
    EXPECT_EQ(helper.state(), QProcess::Running);
    QDBusConnection::disconnectFromBus(QStringLiteral("corvane-other"));
}

TEST_F(HelperOnSessionBusTest, TheRealApplicationIsSeenRunningWhileItRuns)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    CorvaneProcess app(env);
    QProcessEnvironment appEnv = app.process.processEnvironment();
    // Added after CorvaneProcess is constructed, so the application uses the private bus rather
    // than the desktop's.
    appEnv.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    app.process.setProcessEnvironment(appEnv);
    ASSERT_TRUE(app.start({}));
    // A reply starting with "ok" shows the application is up before its bus name is checked.
    ASSERT_TRUE(app.command(QStringLiteral("frames")).startsWith(QLatin1String("ok"))) << app.standardError().toStdString();

    QDBusConnection observer = QDBusConnection::connectToBus(bus.address(), QStringLiteral("corvane-observer"));
    EXPECT_TRUE(observer.interface()->isServiceRegistered(QStringLiteral(CORVANE_BUNDLE_ID)).value());
    startHelper();
    ASSERT_TRUE(waitForHelperToSay(QStringLiteral("is running; nothing to launch"))) << output.toStdString();
    EXPECT_TRUE(starts().isEmpty());

    // Once the application has quit, the name is free again.
    EXPECT_EQ(app.command(QStringLiteral("quit")), QStringLiteral("ok"));
    ASSERT_TRUE(app.hasEnded());
    // Polled because the name is released some time after the process ends.
    EXPECT_TRUE(waitUntil([&] {
        return !observer.interface()->isServiceRegistered(QStringLiteral(CORVANE_BUNDLE_ID)).value();
    }));
    QDBusConnection::disconnectFromBus(QStringLiteral("corvane-observer"));
}

TEST(HelperWithoutSessionBusTest, TreatsTheApplicationAsNotRunning)
{
    QTemporaryDir dir;
    const QString appBundle = layOutBundle(dir);
    ASSERT_FALSE(appBundle.isEmpty());

    QProcess helper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points at a socket path that is never created, so the Helper cannot reach any bus.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    helper.setProcessEnvironment(env);
    helper.start(helperIn(appBundle), {});
    ASSERT_TRUE(helper.waitForStarted(10000));

    EXPECT_TRUE(waitUntil([&] { return QFile::exists(appBundle + QStringLiteral("/starts")); }));
    // There is no fixture TearDown here, so the Helper is ended explicitly.
    helper.kill();
    helper.waitForFinished(5000);
}

} // namespace
