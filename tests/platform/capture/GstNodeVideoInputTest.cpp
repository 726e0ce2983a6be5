#include "support/EventLoop.h"
#include "support/FakeSysfsTree.h"

#include "platform/capture/GstNodeVideoInput.h"

#include <gtest/gtest.h>

#include <QSemaphore>
#include <QVideoSink>

#include <atomic>
#include <map>

namespace {

// What the driver answers a second program, and what the preview makes of it.
struct ProbeCase {
    const char* name;
    int openError;                  // errno of opening the node; 0: it opens
    uint32_t caps;                  // what VIDIOC_QUERYCAP reports
    FakeV4l2Driver::Op failing;     // a call the driver refuses...
    int failure;                    // ...with this errno (0: none)
    VideoInputStatus expected;
};

constexpr uint32_t kCamera = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;

class GstNodeVideoInputProbeTest : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(GstNodeVideoInputProbeTest, TheDriversAnswerBecomesTheReason)
{
    const ProbeCase& c = GetParam();
    FakeSysfsTree tree;
    const QString interface = tree.addUsbDevice({});
    auto driver = tree.addNode(interface, QStringLiteral("video0"), 0, c.caps);
    const QString node = tree.devRoot() + QStringLiteral("/video0");
    if (c.openError)
        tree.refuse[node] = c.openError;
    if (c.failure)
        driver->failures[c.failing] = c.failure;

    EXPECT_EQ(GstNodeVideoInput::probe(node, tree.opener()), c.expected);

    // A refused start says the same and streams nothing.
    if (c.expected != VideoInputStatus::Ok) {
        GstNodeVideoInput input(node, tree.opener());
        QVideoSink sink;
        EXPECT_FALSE(input.start(&sink));
        EXPECT_EQ(input.status(), c.expected);
        EXPECT_FALSE(input.isActive());
    }
}

using Op = FakeV4l2Driver::Op;
INSTANTIATE_TEST_SUITE_P(
    Answers, GstNodeVideoInputProbeTest,
    ::testing::Values(
        ProbeCase{"Free", 0, kCamera, Op::requestBuffers, 0, VideoInputStatus::Ok},
        ProbeCase{"StreamedByAnotherProgram", 0, kCamera, Op::requestBuffers, EBUSY, VideoInputStatus::Busy},
        ProbeCase{"NotInTheVideoGroup", EACCES, kCamera, Op::requestBuffers, 0, VideoInputStatus::NoPermission},
        ProbeCase{"NotPermitted", EPERM, kCamera, Op::requestBuffers, 0, VideoInputStatus::NoPermission},
        ProbeCase{"NodeGone", ENOENT, kCamera, Op::requestBuffers, 0, VideoInputStatus::Gone},
        ProbeCase{"UnpluggedWhileAsking", 0, kCamera, Op::queryCapabilities, ENODEV, VideoInputStatus::Gone},
        ProbeCase{"UnpluggedAtTheBufferRequest", 0, kCamera, Op::requestBuffers, ENODEV, VideoInputStatus::Gone},
        ProbeCase{"MetadataNode", 0, V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING, Op::requestBuffers, 0,
                  VideoInputStatus::NotCaptureDevice},
        ProbeCase{"CaptureWithoutStreaming", 0, V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_READWRITE, Op::requestBuffers, 0,
                  VideoInputStatus::NotCaptureDevice},
        ProbeCase{"NotAVideoDevice", 0, kCamera, Op::queryCapabilities, ENOTTY, VideoInputStatus::NotCaptureDevice},
        ProbeCase{"OtherOpenFailure", EIO, kCamera, Op::requestBuffers, 0, VideoInputStatus::Failed},
        // A driver without memory-mapped buffers is left to the pipeline to try.
        ProbeCase{"NoMmap", 0, kCamera, Op::requestBuffers, EINVAL, VideoInputStatus::Ok}),
    [](const ::testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.name); });

} // namespace

// ---- The route the picture takes: the user's PipeWire's node of the camera, or the capture node.

namespace {

using Route = GstNodeVideoInput::Route;
using Target = PipeWireVideoSources::Target;

// A PipeWire that lists what the test says; a test may hold its answer back (gate) to act
// while the input waits for it.
class FakePipeWire : public PipeWireVideoSources {
public:
    bool running = true; // its socket exists
    std::optional<Listing> listing;
    std::atomic<int> listings{0};
    QSemaphore gate{1000};

    bool mayBeRunning() const override { return running; }
    std::optional<Listing> list(std::chrono::milliseconds) override
    {
        gate.acquire();
        ++listings;
        return listing;
    }
};

// The input with its pipelines replaced: it records which pipeline it starts on what, and each
// route's pipeline starts or refuses as the test says.
class RecordingInput : public GstNodeVideoInput {
public:
    using GstNodeVideoInput::GstNodeVideoInput;
    using GstNodeVideoInput::pipelineFailed;

    QList<std::pair<Route, QByteArray>> starts;
    std::map<Route, bool> accepts{{Route::Node, true}, {Route::PipeWire, true}};
    QList<VideoInputStatus> failures;

protected:
    bool startPipeline(Route route, const QByteArray& target) override
    {
        starts.append({route, target});
        return accepts[route];
    }
    void stopPipelines() override {}
};

PipeWireVideoSources::Object node(uint32_t id, const QString& path, const QString& serial)
{
    return {id, {{QStringLiteral("media.class"), QStringLiteral("Video/Source")},
                 {QStringLiteral("api.v4l2.path"), path},
                 {QStringLiteral("object.serial"), serial}}};
}

// One camera node in a fake tree, its PipeWire and the input on it.
struct RouteFixture {
    RouteFixture()
    {
        const QString interface = tree.addUsbDevice({});
        driver = tree.addNode(interface, QStringLiteral("video0"), 0);
        path = tree.devRoot() + QStringLiteral("/video0");
        pipeWire = std::make_shared<FakePipeWire>();
        input = std::make_unique<RecordingInput>(path, tree.opener(), pipeWire);
        input->setFailureHandler([this](VideoInputStatus status) { input->failures.append(status); });
    }
    // A PipeWire whose one node is this camera's.
    PipeWireVideoSources::Listing cameraListing() const { return {{node(45, path, QStringLiteral("57"))}, {}}; }
    // Started, and the daemon's answer taken in.
    bool startAndSettle()
    {
        const bool started = input->start(&sink);
        eventloop::waitUntil([&] { return !input->isLookingUp(); });
        return started;
    }

    FakeSysfsTree tree;
    std::shared_ptr<FakeV4l2Driver> driver;
    QString path;
    std::shared_ptr<FakePipeWire> pipeWire;
    std::unique_ptr<RecordingInput> input;
    QVideoSink sink;
};

struct RouteCase {
    const char* name;
    bool daemonSocket;
    bool daemonAnswers;
    QList<PipeWireVideoSources::Object> nodes; // the path "NODE" stands for the camera's node
    bool pipeWireStarts;
    bool captureNodeBusy; // another program streams from the capture node itself
    QList<std::pair<Route, QByteArray>> expectedStarts;
    Route expectedRoute;
    QList<VideoInputStatus> expectedFailures;
};

class GstNodeVideoInputRouteTest : public ::testing::TestWithParam<RouteCase> {};

TEST_P(GstNodeVideoInputRouteTest, ThePictureComesThroughPipeWireWhereItServesTheCamera)
{
    const RouteCase& c = GetParam();
    RouteFixture f;
    f.pipeWire->running = c.daemonSocket;
    if (c.daemonAnswers) {
        f.pipeWire->listing.emplace();
        for (PipeWireVideoSources::Object n : c.nodes) {
            n.properties[QStringLiteral("api.v4l2.path")].replace(QStringLiteral("NODE"), f.path);
            f.pipeWire->listing->nodes.append(n);
        }
    }
    f.input->accepts[Route::PipeWire] = c.pipeWireStarts;
    if (c.captureNodeBusy)
        f.driver->failures[FakeV4l2Driver::Op::requestBuffers] = EBUSY;

    f.startAndSettle();

    auto expectedStarts = c.expectedStarts;
    for (auto& start : expectedStarts)
        start.second.replace("NODE", f.path.toLocal8Bit());
    EXPECT_EQ(f.input->starts, expectedStarts);
    EXPECT_EQ(f.input->route(), c.expectedRoute);
    EXPECT_EQ(f.input->failures, c.expectedFailures);
    EXPECT_EQ(f.pipeWire->listings.load(), c.daemonSocket ? 1 : 0);
}

const QList<PipeWireVideoSources::Object> kCameraNode{node(45, QStringLiteral("NODE"), QStringLiteral("57"))};

INSTANTIATE_TEST_SUITE_P(
    Desktops, GstNodeVideoInputRouteTest,
    ::testing::Values(
        RouteCase{"PipeWireServesTheCamera", true, true, kCameraNode, true, false, {{Route::PipeWire, "57"}}, Route::PipeWire, {}},
        // A call streams through PipeWire: the capture node is busy, the node serves both.
        RouteCase{"BesideACallThroughPipeWire", true, true, kCameraNode, true, true, {{Route::PipeWire, "57"}}, Route::PipeWire, {}},
        RouteCase{"NoPipeWire", false, false, {}, true, false, {{Route::Node, "NODE"}}, Route::Node, {}},
        RouteCase{"DaemonDoesNotAnswer", true, false, {}, true, false, {{Route::Node, "NODE"}}, Route::Node, {}},
        RouteCase{"NoNodeOfThisCamera", true, true, {node(46, QStringLiteral("/dev/video9"), QStringLiteral("58"))}, true, false,
                  {{Route::Node, "NODE"}}, Route::Node, {}},
        RouteCase{"SeveralCameras", true, true,
                  {node(46, QStringLiteral("/dev/video9"), QStringLiteral("58")), node(45, QStringLiteral("NODE"), QStringLiteral("57"))},
                  true, false, {{Route::PipeWire, "57"}}, Route::PipeWire, {}},
        RouteCase{"PipeWireNodeRefuses", true, true, kCameraNode, false, false, {{Route::PipeWire, "57"}, {Route::Node, "NODE"}},
                  Route::Node, {}},
        // Without a way through PipeWire, a busy capture node is said so, as without PipeWire.
        RouteCase{"NoNodeAndTheCameraBusy", true, true, {}, true, true, {}, Route::None, {VideoInputStatus::Busy}}),
    [](const ::testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

TEST(GstNodeVideoInputRoute, WithoutPipeWireABusyCameraIsRefusedAtOnce)
{
    RouteFixture f;
    f.pipeWire->running = false;
    f.driver->failures[FakeV4l2Driver::Op::requestBuffers] = EBUSY;
    EXPECT_FALSE(f.input->start(&f.sink));
    EXPECT_EQ(f.input->status(), VideoInputStatus::Busy);
    EXPECT_TRUE(f.input->failures.isEmpty()); // a refusal, not a failure of a running stream
}

// The daemon ends while the preview streams through it: the picture goes on from the capture
// node, or, where that is busy too, the failure is reported as such.
TEST(GstNodeVideoInputRoute, PipeWireGoneMidwayFallsBackToTheCaptureNode)
{
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy ? "capture node busy" : "capture node free");
        RouteFixture f;
        f.pipeWire->listing = f.cameraListing();
        ASSERT_TRUE(f.startAndSettle());
        ASSERT_EQ(f.input->route(), Route::PipeWire);
        if (busy)
            f.driver->failures[FakeV4l2Driver::Op::requestBuffers] = EBUSY;

        f.input->pipelineFailed(QStringLiteral("the connection to PipeWire broke"));

        if (busy) {
            EXPECT_EQ(f.input->route(), Route::None);
            EXPECT_EQ(f.input->failures, QList<VideoInputStatus>{VideoInputStatus::Busy});
        } else {
            EXPECT_EQ(f.input->route(), Route::Node);
            EXPECT_EQ(f.input->starts.last(), std::make_pair(Route::Node, f.path.toLocal8Bit()));
            EXPECT_TRUE(f.input->failures.isEmpty());
        }
    }
}

// A preview stopped (hidden, or another camera chosen) while the daemon is asked starts nothing
// when the answer comes; an input destroyed meanwhile is not reached by it.
TEST(GstNodeVideoInputRoute, AnAnswerAfterStopOrDestructionStartsNothing)
{
    RouteFixture f;
    f.pipeWire->listing = f.cameraListing();
    f.pipeWire->gate.acquire(1000);
    EXPECT_TRUE(f.input->start(&f.sink));
    EXPECT_TRUE(f.input->isActive());
    f.input->stop();
    EXPECT_FALSE(f.input->isActive());
    f.pipeWire->gate.release();
    ASSERT_TRUE(eventloop::waitUntil([&] { return f.pipeWire->listings == 1; }));
    eventloop::settle();
    EXPECT_TRUE(f.input->starts.isEmpty());

    // The next start's answer is taken.
    EXPECT_TRUE(f.input->start(&f.sink));
    f.pipeWire->gate.release();
    ASSERT_TRUE(eventloop::waitUntil([&] { return !f.input->isLookingUp(); }));
    EXPECT_EQ(f.input->starts, (QList<std::pair<Route, QByteArray>>{{Route::PipeWire, "57"}}));

    EXPECT_TRUE(f.input->start(&f.sink));
    f.input.reset();
    f.pipeWire->gate.release();
    ASSERT_TRUE(eventloop::waitUntil([&] { return f.pipeWire->listings == 3; }));
    eventloop::settle();
}

} // namespace
