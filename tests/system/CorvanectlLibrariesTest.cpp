// corvanectl starts as a command-line tool: it lists and reads cameras (the simulated ones here)
// without loading the libraries of a picture, a window or sound. Each would cost start-up time on
// every command, and a shell script calls it many times. The libraries are those the dynamic
// loader reports as it runs the shipped program.

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

struct Loaded {
    int exit = -1;
    QString out;
    QStringList libraries;
};

Loaded run(const QStringList& arguments, const QString& configHome)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("libs"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(CORVANE_CTL_EXECUTABLE), arguments);
    Loaded loaded;
    if (!process.waitForFinished(60000))
        return loaded;
    loaded.exit = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    loaded.out = QString::fromUtf8(process.readAllStandardOutput());
    // "  1234:\tcalling init: /lib/x86_64-linux-gnu/libQt6Core.so.6", for every library the
    // program loads, at start or later (plugins).
    static const QRegularExpression init(QStringLiteral("calling init: (\\S+)"));
    for (const auto& match : init.globalMatch(QString::fromLocal8Bit(process.readAllStandardError())))
        loaded.libraries.append(match.captured(1));
    return loaded;
}

TEST(CorvanectlLibrariesTest, ListAndGetLoadNoPictureWindowOrSoundLibrary)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    static const QRegularExpression unwanted(
        QStringLiteral("libQt6(Gui|Widgets|Multimedia|OpenGL|XcbQpa|WaylandClient)|libgst|libpulse|libasound|"
                       "libpipewire|libX11|libxcb|libwayland|libEGL|libGL"));
    for (const QStringList& arguments : {QStringList{QStringLiteral("--simulate"), QStringLiteral("list")},
                                         QStringList{QStringLiteral("--simulate"), QStringLiteral("get"),
                                                     QStringLiteral("-c"), QStringLiteral("ptz")}}) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const Loaded loaded = run(arguments, config.path());
        ASSERT_EQ(loaded.exit, 0);
        ASSERT_FALSE(loaded.out.isEmpty());
        if (loaded.libraries.isEmpty())
            GTEST_SKIP() << "skipped: the dynamic loader here reports no libraries under LD_DEBUG=libs";
        EXPECT_TRUE(loaded.libraries.filter(QStringLiteral("libQt6Core")).size() == 1)
            << "the report names the libraries loaded";
        const QStringList found = loaded.libraries.filter(unwanted);
        EXPECT_TRUE(found.isEmpty()) << found.join(u' ').toStdString();
    }
}

} // namespace
