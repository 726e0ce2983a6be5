// A second start of Corvane while it runs: the running window comes forward, the second process
// ends with 0 and never touches a camera. Without a session bus, every start runs on its own.

#include "system/CorvaneProcess.h"
#include "system/SystemTestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace {

// Corvane as shipped, on the given session bus, with the first instance's settings folder.
int secondStart(const CorvaneProcess& first, const QString& busAddress, QString& errorOutput)
{
    QProcess second;
    QProcessEnvironment env = first.process.processEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(CORVANE_APP_EXECUTABLE), {QStringLiteral("--simulate")});
    if (!second.waitForFinished(60000)) {
        second.kill();
        second.waitForFinished(5000);
        return -1;
    }
    errorOutput = QString::fromUtf8(second.readAllStandardError());
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
}

TEST(SingleInstanceTest, SecondStartBringsTheRunningWindowForwardAndEnds)
{
    PrivateSessionBus bus;
    CorvaneProcess first;
    QProcessEnvironment env = first.process.processEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    first.process.setProcessEnvironment(env);
    ASSERT_TRUE(first.start({QStringLiteral("--simulate")}));
    ASSERT_TRUE(waitUntil([&] { return first.command(QStringLiteral("activations")) == QLatin1String("ok 0"); }))
        << first.standardError().toStdString();

    QString errorOutput;
    EXPECT_EQ(secondStart(first, bus.address(), errorOutput), 0) << errorOutput.toStdString();
    EXPECT_TRUE(waitUntil([&] { return first.command(QStringLiteral("activations")) == QLatin1String("ok 1"); }));
    EXPECT_EQ(secondStart(first, bus.address(), errorOutput), 0) << errorOutput.toStdString();
    EXPECT_TRUE(waitUntil([&] { return first.command(QStringLiteral("activations")) == QLatin1String("ok 2"); }));
    EXPECT_EQ(first.process.state(), QProcess::Running);
    EXPECT_EQ(first.command(QStringLiteral("quit")), QStringLiteral("ok"));
}

TEST(SingleInstanceTest, WithoutSessionBusEveryStartRuns)
{
    // CorvaneProcess points the bus at a path with nothing behind it.
    CorvaneProcess first;
    ASSERT_TRUE(first.start({QStringLiteral("--simulate")}));
    ASSERT_TRUE(waitUntil([&] { return first.command(QStringLiteral("activations")) == QLatin1String("ok 0"); }));
    CorvaneProcess second;
    ASSERT_TRUE(second.start({QStringLiteral("--simulate")}));
    EXPECT_TRUE(waitUntil([&] { return second.command(QStringLiteral("activations")) == QLatin1String("ok 0"); }))
        << "the second start runs as today";
    EXPECT_EQ(first.process.state(), QProcess::Running);
    EXPECT_EQ(second.command(QStringLiteral("quit")), QStringLiteral("ok"));
    EXPECT_EQ(first.command(QStringLiteral("quit")), QStringLiteral("ok"));
}

} // namespace
