#include "system/CorvaneProcess.h"
#include "system/SystemTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

QProcessEnvironment offscreen()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

TEST(ApplicationStartTest, HelpDescribesTheSimulatedCameras)
{
    QProcess help;
    help.setProcessEnvironment(offscreen());
    help.start(QStringLiteral(CORVANE_APP_EXECUTABLE), {QStringLiteral("--help")});
    ASSERT_TRUE(help.waitForFinished(20000));
    const QString text = QString::fromUtf8(help.readAllStandardOutput());
    EXPECT_EQ(help.exitCode(), 0);
    // The value is optional: the bare option adds the shipped models.
    EXPECT_TRUE(text.contains(QLatin1String("--simulate[=FILE]"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("model file"))) << text.toStdString();
}

TEST(ApplicationStartTest, UnreadableModelFileIsReportedAndTheRestStarts)
{
    CorvaneProcess app(offscreen());
    const QString good = QStringLiteral(CORVANE_SOURCE_DIR "/src/simulator/models/basic-webcam.json");
    ASSERT_TRUE(app.start({QStringLiteral("--simulate=/nonexistent/camera.json"), QStringLiteral("--simulate=") + good}));

    // Selecting the good camera shows its picture: the application did start.
    ASSERT_EQ(app.command(QStringLiteral("select 0")), QStringLiteral("ok"));
    EXPECT_TRUE(app.waitForFrames(3));
    EXPECT_EQ(app.command(QStringLiteral("quit")), QStringLiteral("ok"));
    ASSERT_TRUE(app.hasEnded());
    EXPECT_EQ(app.process.exitCode(), 0);
    const QString errors = app.standardError();
    EXPECT_TRUE(errors.contains(QLatin1String("/nonexistent/camera.json"))) << errors.toStdString();
}

TEST(ApplicationStartTest, StoreThatCannotBeLoadedEndsTheApplication)
{
    CorvaneProcess app(offscreen());
    // The data folder is a plain file, so the store's folder cannot be made.
    QFile blocker(app.home.filePath(QStringLiteral("data")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    ASSERT_TRUE(app.start({}));
    ASSERT_TRUE(app.process.waitForFinished(20000));

    EXPECT_EQ(app.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.process.exitCode(), 1);
    EXPECT_TRUE(app.standardError().contains(QLatin1String("Unresolved error "))) ;
}

} // namespace
