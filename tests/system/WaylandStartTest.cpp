// Corvane on Wayland without X: under Weston's headless backend (a compositor with no screen)
// the window maps, the preview paints, and the tray and second-start paths work as on X11.

#include "system/CorvaneProcess.h"
#include "system/FakeStatusNotifierWatcher.h"
#include "system/SystemTestSupport.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A Wayland compositor of our own, on a socket in a runtime folder of our own.
class HeadlessCompositor {
public:
    HeadlessCompositor()
    {
        if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/libqwayland-generic.so")))
            skipWholeProgram(QStringLiteral("Qt's Wayland platform plugin (qt6-wayland) is not installed"));
        QFile::setPermissions(m_runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        m_server.setProcessEnvironment(env);
        m_server.setProgram(requireTool(QStringLiteral("weston")));
        m_server.setArguments({QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--socket=") + kSocket,
                               QStringLiteral("--idle-time=0"), QStringLiteral("--no-config")});
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start();
        if (!m_server.waitForStarted(10000))
            skipWholeProgram(QStringLiteral("weston does not start"));
        const QString socket = QDir(m_runtime.path()).filePath(kSocket);
        if (!waitUntil([&] { return QFile::exists(socket) || m_server.state() == QProcess::NotRunning; })
            || m_server.state() == QProcess::NotRunning)
            skipWholeProgram(QStringLiteral("weston's headless backend does not run here: ") + QString::fromUtf8(m_server.readAll()));
    }
    ~HeadlessCompositor()
    {
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(5000);
    }

    // A program of this compositor's: Qt's Wayland plugin, and no X display to fall back to.
    QProcessEnvironment environment(QProcessEnvironment env = QProcessEnvironment::systemEnvironment()) const
    {
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), kSocket);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        env.remove(QStringLiteral("DISPLAY"));
        return env;
    }

private:
    static inline const QString kSocket = QStringLiteral("corvane-test-wayland");
    QTemporaryDir m_runtime;
    QProcess m_server;
};

TEST(WaylandStartTest, WindowMapsPreviewPaintsTrayAndSecondStartWork)
{
    HeadlessCompositor compositor;
    PrivateSessionBus bus;
    FakeStatusNotifierWatcher host(bus.address());
    ASSERT_TRUE(host.isRunning());

    CorvaneProcess app(compositor.environment());
    app.useSessionBus(bus.address());
    const QProcessEnvironment env = app.process.processEnvironment();
    ASSERT_TRUE(app.start({QStringLiteral("--simulate")}));
    ASSERT_TRUE(app.waitForWindow()) << app.standardError().toStdString();

    ASSERT_EQ(app.command(QStringLiteral("select 0")), QStringLiteral("ok"));
    EXPECT_TRUE(app.waitForFrames(10)) << app.standardError().toStdString();

    // In the background: the icon registers, and a hidden window comes back through it and
    // through a second start (which hands on the activation token its desktop gave it).
    ASSERT_EQ(app.command(QStringLiteral("background on")), QStringLiteral("ok"));
    ASSERT_TRUE(waitUntil([&] { return !host.registeredItems().isEmpty(); })) << app.standardError().toStdString();
    ASSERT_EQ(app.command(QStringLiteral("close")), QStringLiteral("ok"));
    EXPECT_EQ(app.command(QStringLiteral("visible")), QStringLiteral("ok 0"));
    EXPECT_TRUE(host.activate(host.registeredItems().first()));
    EXPECT_TRUE(app.waitForWindow());

    ASSERT_EQ(app.command(QStringLiteral("close")), QStringLiteral("ok"));
    QProcess second;
    QProcessEnvironment secondEnv = env;
    secondEnv.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("corvane-test-token"));
    second.setProcessEnvironment(secondEnv);
    second.start(QStringLiteral(CORVANE_APP_EXECUTABLE), {QStringLiteral("--simulate")});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_TRUE(app.waitForWindow());
    EXPECT_EQ(app.command(QStringLiteral("activations")), QStringLiteral("ok 2"));
    ASSERT_TRUE(app.waitForFrames(5)) << "the preview paints again once the window is back";

    EXPECT_EQ(app.command(QStringLiteral("quit")), QStringLiteral("ok"));
    ASSERT_TRUE(app.hasEnded());
    EXPECT_EQ(app.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.process.exitCode(), 0);
}

} // namespace
