#include "system/CorvaneProcess.h"
#include "system/SystemTestSupport.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <cmath>
#include <string>

namespace {

struct PictureStats {
    double meanLuma = 0;
    double blackShare = 0;       // pixels that are (nearly) black
    double placeholderShare = 0; // pixels of the placeholder's gray
    int distinctColours = 0;
};

PictureStats measure(const QImage& image)
{
    PictureStats stats;
    const QColor gray(Qt::gray);
    QSet<QRgb> colours;
    qint64 count = 0;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            const double luma = 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue();
            stats.meanLuma += luma;
            stats.blackShare += luma < 12 ? 1 : 0;
            stats.placeholderShare += (std::abs(c.red() - gray.red()) + std::abs(c.green() - gray.green())
                                       + std::abs(c.blue() - gray.blue())) < 6 ? 1 : 0;
            colours.insert(c.rgb() & 0xF0F0F0);
            ++count;
        }
    }
    stats.meanLuma /= count;
    stats.blackShare /= count;
    stats.placeholderShare /= count;
    stats.distinctColours = colours.size();
    return stats;
}

std::ostream& operator<<(std::ostream& os, const PictureStats& s)
{
    return os << "mean luma " << s.meanLuma << ", black " << s.blackShare << ", placeholder gray "
              << s.placeholderShare << ", colours " << s.distinctColours;
}

// Corvane's environment on `display`, through X11 only.
QProcessEnvironment onDisplay(const VirtualDisplay& display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display.name());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Raster painting: software GL on a virtual display would cost several times the CPU.
    env.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

TEST(MainWindowOnXvfbTest, PreviewShowsTheSimulatedPictureAndFollowsTheBrightnessSlider)
{
    VirtualDisplay display;
    // CORVANE_KEEP_SCREENSHOTS=<folder> keeps the screenshots for a person to look at.
    QTemporaryDir temporary;
    const QString keep = qEnvironmentVariable("CORVANE_KEEP_SCREENSHOTS");
    if (!keep.isEmpty())
        QDir().mkpath(keep);
    const QDir shots(keep.isEmpty() ? temporary.path() : keep);
    CorvaneProcess app(onDisplay(display));
    ASSERT_TRUE(app.start({QStringLiteral("--simulate=" CORVANE_SOURCE_DIR "/src/simulator/models/basic-webcam.json")}));

    ASSERT_TRUE(app.waitForWindow()) << app.standardError().toStdString();
    // The only camera is chosen at start: its picture comes without the user picking it.
    ASSERT_TRUE(app.waitForFrames(15)) << app.standardError().toStdString();
    ASSERT_EQ(app.command(QStringLiteral("select 0")), QStringLiteral("ok"));

    // The window grows for the settings tabs (and may move to stay on the screen).
    const QRect liveArea = app.geometry(QStringLiteral("previewArea"));
    const QImage live = display.screenshot(shots.filePath(QStringLiteral("live.png")));
    const PictureStats picture = measure(live.copy(liveArea));
    EXPECT_LT(picture.blackShare, 0.5) << picture;
    EXPECT_LT(picture.placeholderShare, 0.1) << picture;
    EXPECT_GT(picture.distinctColours, 50) << picture;

    ASSERT_TRUE(app.command(QStringLiteral("slider Brightness: min")).startsWith(QLatin1String("ok")));
    ASSERT_TRUE(app.waitForFrames(10));
    const QImage dark = display.screenshot(shots.filePath(QStringLiteral("dark.png")));
    ASSERT_TRUE(app.command(QStringLiteral("slider Brightness: max")).startsWith(QLatin1String("ok")));
    ASSERT_TRUE(app.waitForFrames(10));
    const QImage bright = display.screenshot(shots.filePath(QStringLiteral("bright.png")));
    const PictureStats darkStats = measure(dark.copy(liveArea));
    const PictureStats brightStats = measure(bright.copy(liveArea));
    EXPECT_GT(brightStats.meanLuma, darkStats.meanLuma + 30) << "dark: " << darkStats << "; bright: " << brightStats;

    EXPECT_EQ(app.command(QStringLiteral("quit")), QStringLiteral("ok"));
    ASSERT_TRUE(app.hasEnded());
    EXPECT_EQ(app.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.process.exitCode(), 0);
}

// Which of red, green and blue are lit: a bar's colour whatever its exact level, and a picture
// whose red and blue changed places shows its yellow bar as cyan.
std::string lit(const QColor& c)
{
    return std::string(c.red() > 100 ? "r" : "-") + (c.green() > 100 ? "g" : "-") + (c.blue() > 100 ? "b" : "-");
}

// On X11 the preview puts a frame already at its picture's size straight into the window; what
// the X server shows is then those frames alone, so the screen itself is checked: the colour
// bars in their order and place, between the black bars of a 4:3 picture in the 16:9 preview.
TEST(MainWindowOnXvfbTest, FramesPutStraightIntoTheWindowShowTheirColoursInPlace)
{
    VirtualDisplay display;
    QTemporaryDir temporary;
    CorvaneProcess app(onDisplay(display));
    ASSERT_TRUE(app.start({QStringLiteral("--simulate=" CORVANE_SOURCE_DIR "/src/simulator/models/basic-webcam.json")}));
    ASSERT_TRUE(app.waitForWindow()) << app.standardError().toStdString();
    ASSERT_EQ(app.command(QStringLiteral("select 0")), QStringLiteral("ok"));
    ASSERT_EQ(app.command(QStringLiteral("stream videotestsrc is-live=true pattern=smpte ! "
                                         "video/x-raw,format=YUY2,width=640,height=480,framerate=30/1")),
              QStringLiteral("ok"));
    ASSERT_TRUE(app.waitForFrames(15)) << app.standardError().toStdString();

    auto putFrames = [&] {
        const QStringList parts = app.command(QStringLiteral("direct")).split(u' ');
        return parts.size() == 2 && parts[0] == QLatin1String("ok") ? parts[1].toLongLong() : -1;
    };
    const qint64 before = putFrames();
    ASSERT_TRUE(app.waitForFrames(10));
    EXPECT_GE(putFrames(), before + 9) << "the frames after the first are put into the window, not painted";

    const QRect preview = app.geometry(QStringLiteral("previewPicture"));
    ASSERT_EQ(preview.size(), QSize(400, 225));
    const QImage screen = display.screenshot(temporary.filePath(QStringLiteral("screen.png")));
    ASSERT_FALSE(screen.isNull());
    const QImage shown = screen.copy(preview);
    // 640x480 fitted into 400x225: 300x225 at x = 50; seven bars of 300/7 pixels in the top two thirds.
    EXPECT_EQ(lit(shown.pixelColor(20, 112)), "---") << "left bar";
    EXPECT_EQ(lit(shown.pixelColor(380, 112)), "---") << "right bar";
    const char* const bars[] = {"rgb", "rg-", "-gb", "-g-", "r-b", "r--", "--b"};
    for (int i = 0; i < 7; ++i) {
        const int x = 50 + (2 * i + 1) * 300 / 14;
        EXPECT_EQ(lit(shown.pixelColor(x, 60)), bars[i]) << "bar " << i << " at x " << x;
    }

    EXPECT_EQ(app.command(QStringLiteral("quit")), QStringLiteral("ok"));
    ASSERT_TRUE(app.hasEnded());
}

} // namespace
