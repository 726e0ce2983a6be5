// Runs inside the test guest against the kernel's virtual video driver, vivid, loaded for two
// devices: a real V4L2 capture driver that streams test patterns. Everything from the capture
// node upward is the path a USB camera's frames take: the discovery, the preview's input on the
// node, the capture session, its sink and the preview surface the window paints. The pattern is
// chosen through the driver's own controls, so what the preview shows can be checked.
//
// The two devices have the same card name: as two identical cameras, each preview must show its
// own device's picture.

#include "platform/capture/GstNodeVideoInput.h"
#include "platform/capture/MultimediaCameraDiscovery.h"
#include "platform/capture/PipeWireVideoSources.h"
#include "platform/capture/V4l2CaptureDeviceHandle.h"
#include "platform/v4l2/V4l2NodeIoctl.h"
#include "views/CameraPreviewInternal.h"
#include "views/PreviewWidget.h"

#include "foundation/UniqueFd.h"

#include "WaitFor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QVideoSink>

#include <fcntl.h>
#include <sys/ioctl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

// vivid names each capture node after its device: "vivid-000-vid-cap", "vivid-001-vid-cap".
int vividInstanceOf(const QString& nodePath)
{
    QFile name(QStringLiteral("/sys/class/video4linux/%1/name").arg(QFileInfo(nodePath).fileName()));
    if (!name.open(QIODevice::ReadOnly))
        return -1;
    const auto match = QRegularExpression(QStringLiteral("^vivid-(\\d+)-vid-cap$")).match(QString::fromLatin1(name.readAll()).trimmed());
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QString nodeOf(const PlatformCaptureDevice& device)
{
    const auto* handle = dynamic_cast<const V4l2CaptureDeviceHandle*>(device.handle.get());
    return handle ? handle->device().nodePath : QString();
}

// Sets a menu control of a node by the control's and the item's names, as a user would with
// any V4L2 tool; false when the node has no such control or item.
bool setMenuControl(const QString& nodePath, const char* control, const char* item)
{
    UniqueFd fd(::open(nodePath.toLocal8Bit().constData(), O_RDWR | O_CLOEXEC));
    if (!fd.isValid())
        return false;
    v4l2_query_ext_ctrl query{};
    query.id = V4L2_CTRL_FLAG_NEXT_CTRL;
    while (::ioctl(fd.get(), VIDIOC_QUERY_EXT_CTRL, &query) == 0) {
        if (query.type == V4L2_CTRL_TYPE_MENU && std::strcmp(query.name, control) == 0) {
            for (int64_t index = query.minimum; index <= query.maximum; ++index) {
                v4l2_querymenu menu{};
                menu.id = query.id;
                menu.index = uint32_t(index);
                if (::ioctl(fd.get(), VIDIOC_QUERYMENU, &menu) != 0 || std::strcmp(reinterpret_cast<const char*>(menu.name), item) != 0)
                    continue;
                v4l2_control value{query.id, int32_t(index)};
                return ::ioctl(fd.get(), VIDIOC_S_CTRL, &value) == 0;
            }
            return false;
        }
        query.id |= V4L2_CTRL_FLAG_NEXT_CTRL;
    }
    return false;
}

// The driver's counters and text are drawn over the top of the picture; without them the whole
// picture is the pattern.
void choosePattern(const QString& nodePath, const char* pattern)
{
    ASSERT_TRUE(setMenuControl(nodePath, "Test Pattern", pattern)) << qPrintable(nodePath) << ": " << pattern;
    setMenuControl(nodePath, "OSD Text Mode", "None");
}

bool near(const QColor& a, const QColor& b)
{
    constexpr int kTolerance = 48; // the YUV frames' rounding and the scaling's blending
    return std::abs(a.red() - b.red()) <= kTolerance && std::abs(a.green() - b.green()) <= kTolerance
        && std::abs(a.blue() - b.blue()) <= kTolerance;
}

// A preview as the window has it, on screen, counting the frames its session's sink received.
struct ShownPreview {
    explicit ShownPreview(const PlatformCaptureDevice& device) : view(device, QRect(0, 0, 400, 225))
    {
        QObject::connect(view.captureSession.videoSink(), &QVideoSink::videoFrameChanged, &view,
                         [this](const QVideoFrame& frame) {
                             if (frame.isValid())
                                 ++frames;
                         });
        view.show();
    }

    // The colour the preview surface paints at a point given in parts of the picture's width
    // and height (the picture is fitted into the surface keeping its aspect).
    QColor colourAt(double x, double y) const
    {
        const QImage shot = view.previewLayer->grab().toImage();
        const QRect picture = PreviewWidget::pictureRect(view.captureSession.videoSink()->videoSize(), view.previewLayer->rect());
        return shot.pixelColor(picture.left() + int(x * picture.width()), picture.top() + int(y * picture.height()));
    }

    bool hasFrames(int count) { return waitFor([&] { return frames >= count; }); }

    CameraPreviewInternal view;
    int frames = 0;
};

// The cameras listed, once both vivid devices are.
struct Listing {
    std::unique_ptr<MultimediaCameraDiscovery> discovery;
    QList<PlatformCaptureDevice> devices;

    // The listed device whose node is vivid's device `instance`.
    std::optional<PlatformCaptureDevice> instance(int instance) const
    {
        for (const auto& device : devices) {
            if (vividInstanceOf(nodeOf(device)) == instance)
                return device;
        }
        return std::nullopt;
    }
};
Listing& listing()
{
    static Listing l;
    return l;
}

// Lists the cameras until both vivid devices are there (or the limit passes).
void listVividDevices()
{
    auto& l = listing();
    if (l.devices.size() >= 2)
        return;
    l.discovery = std::make_unique<MultimediaCameraDiscovery>();
    // Only vivid's devices count: a camera the checks before this program left behind is not
    // what this program is about.
    auto vividDevices = [&] {
        QList<PlatformCaptureDevice> found;
        for (const auto& device : l.discovery->devices()) {
            if (vividInstanceOf(nodeOf(device)) >= 0)
                found.append(device);
        }
        return found;
    };
    waitFor([&] { return vividDevices().size() >= 2; });
    l.devices = vividDevices();
}

TEST(VividPreview, BothIdenticalDevicesAreListedEachOnItsOwnNode)
{
    listVividDevices();
    auto& l = listing();
    ASSERT_GE(l.devices.size(), 2) << "Qt Multimedia listed " << l.devices.size() << " of vivid's two devices";
    ASSERT_EQ(l.devices.size(), 2);
    EXPECT_EQ(l.devices[0].localizedName, l.devices[1].localizedName) << "the same card name";
    EXPECT_NE(l.devices[0].uniqueID, l.devices[1].uniqueID);
    EXPECT_NE(nodeOf(l.devices[0]), nodeOf(l.devices[1]));
    EXPECT_TRUE(l.instance(0)) << "vivid's first device is listed";
    EXPECT_TRUE(l.instance(1)) << "vivid's second device is listed";
}

TEST(VividPreview, ThePreviewShowsTheCamerasTestPattern)
{
    const auto device = listing().instance(0);
    ASSERT_TRUE(device);
    choosePattern(nodeOf(*device), "100% Colorbar");

    ShownPreview preview(*device);
    ASSERT_TRUE(preview.view.captureSession.isRunning()) << "a preview on screen streams";
    ASSERT_TRUE(preview.hasFrames(3)) << "no frames; the preview says: " << qPrintable(preview.view.statusLine());
    EXPECT_EQ(preview.view.statusLine(), QString());
    const auto* input = dynamic_cast<const GstNodeVideoInput*>(preview.view.captureInput.get());
    ASSERT_NE(input, nullptr) << "a camera with a node streams from it";
    const QSize size = input->streamSize();
    const QSize shown = preview.view.captureSession.videoSink()->videoSize();
    std::printf("the stream's frames: %dx%d, shown at %dx%d\n", size.width(), size.height(), shown.width(), shown.height());
    // vivid offers sizes up to 3840x2160 and v4l2src would take the largest; the preview asks
    // for one no larger than 1280x720 when the camera has such a size.
    EXPECT_TRUE(!size.isEmpty() && size.width() <= 1280 && size.height() <= 720) << size.width() << "x" << size.height();
    // The pipeline scales the frames to the preview's pixels; the window does not scale them again.
    // (to within the pixel the pipeline's rounding and Qt's may differ by)
    const QSize fitted = PreviewWidget::pictureRect(size, preview.view.previewLayer->rect()).size();
    EXPECT_NEAR(shown.width(), fitted.width(), 1) << "shown at " << shown.width() << "x" << shown.height();
    EXPECT_NEAR(shown.height(), fitted.height(), 1) << "shown at " << shown.width() << "x" << shown.height();

    // Eight vertical bars, left to right.
    const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue, Qt::black};
    for (int i = 0; i < 8; ++i) {
        const QColor seen = preview.colourAt((i + 0.5) / 8, 0.5);
        EXPECT_TRUE(near(seen, bars[i])) << "bar " << i << ": " << qPrintable(seen.name()) << ", expected "
                                         << qPrintable(bars[i].name());
    }
}

// A video call holds the camera: the preview says so in its one line, naming the program, and
// takes the camera by itself once the call has ended.
TEST(VividPreview, ACameraInUseIsSaidSoAndShownOnceFree)
{
    const auto device = listing().instance(0);
    ASSERT_TRUE(device);
    const QString node = nodeOf(*device);
    choosePattern(node, "100% Colorbar");

    QProcess other;
    other.setProcessChannelMode(QProcess::MergedChannels);
    other.setStandardOutputFile(QProcess::nullDevice());
    other.start(QStringLiteral("v4l2-ctl"), {QStringLiteral("-d"), node, QStringLiteral("--stream-mmap")});
    ASSERT_TRUE(other.waitForStarted()) << "v4l2-ctl could not be started: " << qPrintable(other.errorString());
    ASSERT_TRUE(waitFor([&] {
        return other.state() != QProcess::Running
            || GstNodeVideoInput::probe(node, V4l2NodeIoctl::opener()) == VideoInputStatus::Busy;
    }));
    ASSERT_EQ(other.state(), QProcess::Running) << "v4l2-ctl ended with " << other.exitCode();

    ShownPreview preview(*device);
    ASSERT_TRUE(waitFor([&] { return preview.view.captureSession.inputStatus() == VideoInputStatus::Busy; }))
        << "status " << int(preview.view.captureSession.inputStatus());
    // The program that holds the camera is named, with its process ID.
    EXPECT_EQ(preview.view.statusLine(), QStringLiteral("In use by v4l2-ctl (PID %1)").arg(other.processId()));
    EXPECT_TRUE(preview.view.captureSession.isWaitingForCamera());
    EXPECT_EQ(preview.frames, 0);

    other.terminate();
    ASSERT_TRUE(other.waitForFinished(30000));

    ASSERT_TRUE(preview.hasFrames(3)) << "the preview did not take the camera once it was free; it says: "
                                      << qPrintable(preview.view.statusLine());
    EXPECT_EQ(preview.view.captureSession.inputStatus(), VideoInputStatus::Ok);
    EXPECT_EQ(preview.view.statusLine(), QString());
    EXPECT_TRUE(near(preview.colourAt(1.5 / 8, 0.5), Qt::yellow)) << qPrintable(preview.colourAt(1.5 / 8, 0.5).name());
    EXPECT_TRUE(near(preview.colourAt(6.5 / 8, 0.5), Qt::blue)) << qPrintable(preview.colourAt(6.5 / 8, 0.5).name());
}

TEST(VividPreview, TwoIdenticalDevicesEachShowTheirOwnPicture)
{
    const struct {
        int instance;
        const char* pattern;
        QColor colour;
    } cameras[] = {{0, "100% Red", Qt::red}, {1, "100% Blue", Qt::blue}};
    std::vector<std::unique_ptr<ShownPreview>> previews;
    for (const auto& c : cameras) {
        const auto device = listing().instance(c.instance);
        ASSERT_TRUE(device) << c.instance;
        choosePattern(nodeOf(*device), c.pattern);
        previews.push_back(std::make_unique<ShownPreview>(*device));
    }
    // Both stream at once, each from its own node.
    for (size_t i = 0; i < previews.size(); ++i) {
        ASSERT_TRUE(previews[i]->hasFrames(3)) << "camera " << i << " says: " << qPrintable(previews[i]->view.statusLine());
        const QColor seen = previews[i]->colourAt(0.5, 0.5);
        EXPECT_TRUE(near(seen, cameras[i].colour)) << "camera " << i << " shows " << qPrintable(seen.name()) << ", its own is "
                                                   << qPrintable(cameras[i].colour.name());
    }
}

// Where PipeWire serves the camera (the guest runs its daemon and session manager for this check
// only, after the others): another PipeWire client streams from the camera, which holds the
// capture node, and the preview shows the camera's picture at the same time through the same
// PipeWire node.
TEST(VividPreview, ThePreviewRunsBesideAnotherPipeWireClient)
{
    if (qEnvironmentVariableIsEmpty("CORVANE_PIPEWIRE_CHECK"))
        GTEST_SKIP() << "skipped: no PipeWire daemon was started for this run (CORVANE_PIPEWIRE_CHECK unset)";
    listVividDevices();
    const auto device = listing().instance(0);
    ASSERT_TRUE(device) << "vivid's first device is not listed";
    const QString node = nodeOf(*device);
    choosePattern(node, "100% Colorbar");

    // The session manager makes the camera's node a while after it starts (minutes in the
    // emulated machine, which reads its scripts and plugins over 9p).
    const auto sources = PipeWireVideoSources::session();
    ASSERT_TRUE(sources->mayBeRunning()) << "no PipeWire socket in " << qPrintable(qEnvironmentVariable("XDG_RUNTIME_DIR"));
    std::optional<PipeWireVideoSources::Target> target;
    int listed = -1;
    ASSERT_TRUE(waitFor(
        [&] {
            const auto sourceListing = sources->list(std::chrono::seconds(20));
            listed = sourceListing ? int(sourceListing->nodes.size()) : -1;
            if (sourceListing)
                target = PipeWireVideoSources::targetFor(*sourceListing, node);
            return target.has_value();
        },
        300000))
        << "PipeWire offers no node of " << qPrintable(node) << " (video sources listed: " << listed << ")";
    std::printf("PipeWire node %u (target object %s) serves %s\n", target->id, target->object.constData(), qPrintable(node));

    // The other client: a small size, which the preview takes as it comes.
    QProcess other;
    other.setProcessChannelMode(QProcess::MergedChannels);
    other.start(QStringLiteral("gst-launch-1.0"),
                {QStringLiteral("-v"), QStringLiteral("pipewiresrc"), QStringLiteral("target-object=") + QString::fromUtf8(target->object),
                 QStringLiteral("!"), QStringLiteral("video/x-raw,format=YUY2,width=640,height=360"), QStringLiteral("!"),
                 QStringLiteral("fakesink"), QStringLiteral("silent=false")});
    ASSERT_TRUE(other.waitForStarted()) << "gst-launch-1.0 could not be started: " << qPrintable(other.errorString());
    // fakesink reports every buffer it takes.
    int otherFrames = 0;
    QByteArray otherLog;
    auto countOther = [&] {
        const QByteArray output = other.readAll();
        otherLog = (otherLog + output).right(4000);
        otherFrames += int(output.count("chain"));
        return otherFrames;
    };
    ASSERT_TRUE(waitFor([&] { return other.state() != QProcess::Running || countOther() >= 3; }, 120000))
        << "the other client received no frames: " << otherLog.constData();
    ASSERT_EQ(other.state(), QProcess::Running) << "gst-launch-1.0 ended: " << otherLog.constData();
    // Through PipeWire the camera streams for the other client: its capture node is taken, so
    // a preview on the node itself would only say the camera is in use.
    EXPECT_EQ(GstNodeVideoInput::probe(node, V4l2NodeIoctl::opener()), VideoInputStatus::Busy);

    ShownPreview preview(*device);
    ASSERT_TRUE(preview.hasFrames(3)) << "no frames; the preview says: " << qPrintable(preview.view.statusLine());
    const auto* input = dynamic_cast<const GstNodeVideoInput*>(preview.view.captureInput.get());
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->route(), GstNodeVideoInput::Route::PipeWire);
    EXPECT_EQ(preview.view.statusLine(), QString());

    // Both receive frames over the same seconds.
    const int otherBefore = countOther();
    const int previewBefore = preview.frames;
    ASSERT_TRUE(waitFor([&] { return countOther() >= otherBefore + 5 && preview.frames >= previewBefore + 5; }))
        << "over the same time the other client received " << countOther() - otherBefore << " frames, the preview "
        << preview.frames - previewBefore;
    ASSERT_EQ(other.state(), QProcess::Running) << otherLog.constData();
    std::printf("at the same time: the other client %d frames, the preview %d\n", countOther() - otherBefore,
                preview.frames - previewBefore);
    EXPECT_TRUE(near(preview.colourAt(1.5 / 8, 0.5), Qt::yellow)) << qPrintable(preview.colourAt(1.5 / 8, 0.5).name());
    EXPECT_TRUE(near(preview.colourAt(6.5 / 8, 0.5), Qt::blue)) << qPrintable(preview.colourAt(6.5 / 8, 0.5).name());

    other.terminate();
    other.waitForFinished(30000);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // The guest's memory is small; how much the previews took is worth seeing in the log.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM"))
                std::printf("peak memory of this program: %s\n", line.mid(6).trimmed().constData());
        }
    }
    return result;
}
