// "Keep running in the background" as a whole program on a virtual X display and a private
// session bus: what closing the window does with the switch off and on, and a start at login
// (--background, as the launcher passes it) that shows no window yet gives a camera its profile.

#include "system/CorvaneProcess.h"
#include "system/SystemTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

const QString kModel = QStringLiteral(CORVANE_SOURCE_DIR "/src/simulator/models/basic-webcam.json");

class BackgroundModeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        environment = display.environment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    }

    // The test build of Corvane on the display and the bus, in the test's settings folders
    // (every start of a test shares them, as a user's starts do).
    std::unique_ptr<CorvaneProcess> start(const QStringList& arguments)
    {
        auto app = std::make_unique<CorvaneProcess>(environment);
        app->process.setProcessEnvironment(environment);
        EXPECT_TRUE(app->start(arguments));
        // Launching has finished once the channel answers.
        EXPECT_TRUE(waitUntil([&] { return app->command(QStringLiteral("visible")).startsWith(QLatin1String("ok")); }))
            << app->standardError().toStdString();
        return app;
    }

    // Corvane as shipped, started again on the same bus: its exit status, or -1.
    int startAgain(const QStringList& arguments)
    {
        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(QStringLiteral(CORVANE_APP_EXECUTABLE), arguments + QStringList{QStringLiteral("--simulate=") + kModel});
        if (!second.waitForFinished(60000)) {
            second.kill();
            second.waitForFinished(5000);
            return -1;
        }
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }

    // corvanectl (test build) in the same settings folder: its exit status.
    int ctl(const QStringList& arguments, const QString& model = kModel)
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(CORVANE_DRIVEN_CTL_EXECUTABLE), QStringList{QStringLiteral("--simulate=") + model} + arguments);
        if (!process.waitForFinished(60000))
            return -1;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // The shipped basic webcam with another brightness: a profile saved from it differs from
    // the camera as it starts, so applying it must send a request.
    QString brighterModel()
    {
        QFile source(kModel);
        EXPECT_TRUE(source.open(QIODevice::ReadOnly));
        QJsonObject model = QJsonDocument::fromJson(source.readAll()).object();
        QJsonArray controls = model[QStringLiteral("controls")].toArray();
        for (auto&& value : controls) {
            QJsonObject control = value.toObject();
            if (control[QStringLiteral("name")] == QLatin1String("brightness"))
                control[QStringLiteral("current")] = 40;
            value = control;
        }
        model[QStringLiteral("controls")] = controls;
        const QString path = home.filePath(QStringLiteral("brighter.json"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(model).toJson());
        return path;
    }

    VirtualDisplay display;
    PrivateSessionBus bus;
    QTemporaryDir home;
    QProcessEnvironment environment;
};

TEST_F(BackgroundModeTest, WithTheSwitchOffABackgroundStartShowsTheWindowAndClosingItQuits)
{
    auto app = start({QStringLiteral("--background"), QStringLiteral("--simulate=") + kModel});
    ASSERT_TRUE(app->waitForWindow()) << "the switch is off: the login start opens the window as before";
    EXPECT_EQ(display.viewableWindowsTitled(QStringLiteral("Corvane")), 1);

    EXPECT_EQ(app->command(QStringLiteral("close")), QStringLiteral("ok"));
    ASSERT_TRUE(app->hasEnded());
    EXPECT_EQ(app->process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app->process.exitCode(), 0);
}

TEST_F(BackgroundModeTest, WithTheSwitchOnClosingHidesTheWindowAndCorvaneKeepsServing)
{
    auto app = start({QStringLiteral("--simulate=") + kModel});
    ASSERT_TRUE(app->waitForWindow());
    EXPECT_EQ(app->command(QStringLiteral("background on")), QStringLiteral("ok"));

    EXPECT_EQ(app->command(QStringLiteral("close")), QStringLiteral("ok"));
    EXPECT_EQ(app->command(QStringLiteral("visible")), QStringLiteral("ok 0"));
    EXPECT_TRUE(waitUntil([&] { return display.viewableWindowsTitled(QStringLiteral("Corvane")) == 0; }));
    EXPECT_EQ(app->process.state(), QProcess::Running);

    // The shell still reaches the running Corvane: a profile saved there shows in its lists.
    ASSERT_EQ(ctl({QStringLiteral("-c"), QStringLiteral("0"), QStringLiteral("profile"), QStringLiteral("save"),
                   QStringLiteral("from the shell")}),
              0);
    EXPECT_TRUE(waitUntil([&] { return app->command(QStringLiteral("profiles")).contains(QStringLiteral("from the shell")); }));

    // Starting Corvane again (the desktop's launcher) shows the window.
    EXPECT_EQ(startAgain({}), 0);
    EXPECT_TRUE(app->waitForWindow());
    EXPECT_EQ(app->command(QStringLiteral("activations")), QStringLiteral("ok 1"));
    EXPECT_EQ(display.viewableWindowsTitled(QStringLiteral("Corvane")), 1);

    EXPECT_EQ(app->command(QStringLiteral("quit")), QStringLiteral("ok"));
    ASSERT_TRUE(app->hasEnded());
    EXPECT_EQ(app->process.exitCode(), 0);
}

TEST_F(BackgroundModeTest, LoginStartMapsNoWindowYetGivesThePluggedInCameraItsProfile)
{
    // The camera's own profile, saved from a brighter camera of the same identity.
    ASSERT_EQ(ctl({QStringLiteral("-c"), QStringLiteral("0"), QStringLiteral("profile"), QStringLiteral("save"),
                   QStringLiteral("desk")},
                  brighterModel()),
              0);
    ASSERT_EQ(ctl({QStringLiteral("-c"), QStringLiteral("0"), QStringLiteral("profile"), QStringLiteral("default"),
                   QStringLiteral("desk")}),
              0);
    {
        auto first = start({QStringLiteral("--simulate=") + kModel});
        EXPECT_EQ(first->command(QStringLiteral("background on")), QStringLiteral("ok"));
        EXPECT_EQ(first->command(QStringLiteral("quit")), QStringLiteral("ok"));
        ASSERT_TRUE(first->hasEnded());
    }

    auto app = start({QStringLiteral("--background"), QStringLiteral("--simulate=") + kModel});
    EXPECT_TRUE(waitUntil([&] { return app->setCurRequests() > 0; })) << "the profile reached the camera";
    EXPECT_EQ(app->command(QStringLiteral("visible")), QStringLiteral("ok 0"));
    EXPECT_EQ(app->command(QStringLiteral("exposed")), QStringLiteral("ok 0"));
    EXPECT_EQ(display.viewableWindowsTitled(QStringLiteral("Corvane")), 0);

    // Another login start leaves it alone; a start by the user shows the window.
    EXPECT_EQ(startAgain({QStringLiteral("--background")}), 0);
    EXPECT_EQ(app->command(QStringLiteral("visible")), QStringLiteral("ok 0"));
    EXPECT_EQ(startAgain({}), 0);
    EXPECT_TRUE(app->waitForWindow());
    EXPECT_EQ(display.viewableWindowsTitled(QStringLiteral("Corvane")), 1);

    EXPECT_EQ(app->command(QStringLiteral("quit")), QStringLiteral("ok"));
    ASSERT_TRUE(app->hasEnded());
    EXPECT_EQ(app->process.exitCode(), 0);
}

} // namespace
