#include "platform/capture/CaptureDeviceHandle.h"
#include "platform/capture/VideoInput.h"
#include "views/CameraPreviewInternal.h"
#include "views/PreviewWidget.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QImage>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// What happened to the fake cameras, in order: "create A", "start A", "stop A".
using Events = std::vector<std::string>;

enum class Refusal {
    None,
    CannotCreateInput, // the device cannot be opened as an input at all
    SessionRefuses,    // an input exists, but the session cannot take it
};

struct FakeCamera {
    std::string id;
    Refusal refusal = Refusal::None;
    int inputsCreated = 0;
    // What the driver answers when the input starts streaming (Busy: another program streams).
    VideoInputStatus answer = VideoInputStatus::Ok;
    // The size the preview last asked this camera's input to fit its frames into.
    QSize frameBounds;
    // Who holds it while busy, as the input finds out; absent where an input cannot tell.
    std::optional<QList<NodeHolders::Holder>> holders;
};

class FakeInput : public VideoInput {
public:
    FakeInput(std::shared_ptr<FakeCamera> camera, Events& events) : m_camera(std::move(camera)), m_events(events) {}
    bool start(QVideoSink* sink) override
    {
        m_events.push_back("start " + m_camera->id);
        if (m_camera->answer != VideoInputStatus::Ok)
            return false;
        m_active = true;
        // One frame, 16:9, so the preview has a picture to show.
        QVideoFrame frame(QVideoFrameFormat(QSize(64, 36), QVideoFrameFormat::Format_BGRA8888));
        sink->setVideoFrame(frame);
        return true;
    }
    void stop() override
    {
        m_events.push_back("stop " + m_camera->id);
        m_active = false;
    }
    bool isActive() const override { return m_active; }
    bool isAvailable() const override { return m_camera->refusal != Refusal::SessionRefuses; }
    void setFrameBounds(const QSize& bounds) override { m_camera->frameBounds = bounds; }
    VideoInputStatus status() const override { return m_camera->answer; }
    std::optional<QList<NodeHolders::Holder>> holders() const override { return m_camera->holders; }
    // The stream ends by itself, as when another program takes the camera or it is pulled out.
    void failWhileStreaming(VideoInputStatus status)
    {
        m_camera->answer = status;
        reportFailure(status);
    }

private:
    std::shared_ptr<FakeCamera> m_camera;
    Events& m_events;
    bool m_active = false;
};

class FakeHandle : public CaptureDeviceHandle {
public:
    FakeHandle(std::shared_ptr<FakeCamera> camera, Events& events) : m_camera(std::move(camera)), m_events(events) {}
    QString backend() const override { return QStringLiteral("fake"); }
    std::unique_ptr<UsbDeviceAccess> openUsbDevice(uint16_t, uint16_t) const override { return nullptr; }
    std::unique_ptr<VideoInput> createVideoInput() const override
    {
        ++m_camera->inputsCreated;
        m_events.push_back("create " + m_camera->id);
        if (m_camera->refusal == Refusal::CannotCreateInput)
            return nullptr;
        return std::make_unique<FakeInput>(m_camera, m_events);
    }

private:
    std::shared_ptr<FakeCamera> m_camera;
    Events& m_events;
};

// Runs the event loop until the condition holds; false after a generous limit (no timing is
// asserted: the limit only keeps a broken build from hanging).
bool waitUntil(const std::function<bool()>& condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > 20000)
            return false;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

class CameraPreviewInternalTest : public ::testing::Test {
protected:
    // A platform device for a fake camera; a second call with the same id is another object
    // standing for the same camera, as a fresh listing would give.
    PlatformCaptureDevice device(const std::string& id, Refusal refusal = Refusal::None)
    {
        auto& camera = cameras[id];
        if (!camera) {
            camera = std::make_shared<FakeCamera>();
            camera->id = id;
        }
        camera->refusal = refusal;
        PlatformCaptureDevice d;
        d.localizedName = QString::fromStdString("Camera " + id);
        d.uniqueID = QString::fromStdString(id);
        d.modelID = QStringLiteral("UVC Camera VendorID_1133 ProductID_2085");
        d.handle = std::make_shared<FakeHandle>(camera, events);
        return d;
    }

    static bool showsPicture(const CameraPreviewInternal& view)
    {
        return view.captureSession.videoSink()->videoFrame().isValid() && view.previewLayer->hasPicture();
    }

    std::map<std::string, std::shared_ptr<FakeCamera>> cameras;
    Events events;
};

TEST_F(CameraPreviewInternalTest, ConstructionTakesTheCamerasInputAndShowingStartsTheSession)
{
    CameraPreviewInternal view(device("A"), QRect());
    EXPECT_EQ(events, (Events{"create A"})) << "a preview not on screen must not open the camera";
    EXPECT_FALSE(view.captureSession.isRunning());
    ASSERT_NE(view.previewLayer, nullptr);
    EXPECT_EQ(view.previewLayer->geometry(), QRect(0, 0, 400, 225)) << "until the first layout pass";

    view.show();

    EXPECT_EQ(events, (Events{"create A", "start A"}));
    EXPECT_TRUE(view.captureSession.isRunning());
    EXPECT_EQ(view.captureDevice, device("A"));
    ASSERT_NE(view.captureInput, nullptr);
    EXPECT_EQ(view.captureSession.input(), view.captureInput);
    EXPECT_TRUE(showsPicture(view));
}

TEST_F(CameraPreviewInternalTest, UpdateWithTheCameraAlreadyShownChangesNothing)
{
    CameraPreviewInternal view(device("A"), QRect());
    view.show();
    const auto input = view.captureInput;
    events.clear();

    view.updateDevice(device("A")); // an equal device, not the same object

    EXPECT_TRUE(events.empty()) << "the session must not be restarted";
    EXPECT_EQ(view.captureInput, input);
    EXPECT_TRUE(view.captureSession.isRunning());
}

TEST_F(CameraPreviewInternalTest, EachChangeOfCameraStopsReplacesTheInputAndRestarts)
{
    CameraPreviewInternal view(device("A"), QRect());
    view.show();
    events.clear();

    view.updateDevice(device("B"));
    view.updateDevice(device("A"));

    EXPECT_EQ(events, (Events{"stop A", "create B", "start B", "stop B", "create A", "start A"}));
    EXPECT_EQ(view.captureDevice, device("A"));
    EXPECT_TRUE(view.captureSession.isRunning());
    EXPECT_TRUE(showsPicture(view));
}

class CameraPreviewRefusalTest : public CameraPreviewInternalTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(CameraPreviewRefusalTest, CameraRefusedOnAChangeLeavesItBlankAndTheNextUpdateTriesAgain)
{
    CameraPreviewInternal view(device("A"), QRect());
    view.show();

    view.updateDevice(device("R", GetParam()));

    EXPECT_TRUE(view.captureSession.isRunning()) << "a running session without input";
    EXPECT_EQ(view.captureSession.input(), nullptr);
    EXPECT_FALSE(showsPicture(view)) << "neither the old camera nor the refused one is shown";
    EXPECT_EQ(view.captureDevice, device("A")) << "the shown camera changes only with an accepted input";

    // The camera can be used now; an update carrying it retries.
    view.updateDevice(device("R"));

    EXPECT_EQ(cameras["R"]->inputsCreated, 2);
    EXPECT_EQ(view.captureDevice, device("R"));
    EXPECT_TRUE(showsPicture(view));
}

TEST_P(CameraPreviewRefusalTest, CameraRefusedAtConstructionStaysBlankUntilAnotherIsChosen)
{
    CameraPreviewInternal view(device("R", GetParam()), QRect());
    view.show();
    EXPECT_TRUE(view.captureSession.isRunning());
    EXPECT_FALSE(showsPicture(view));

    cameras["R"]->refusal = Refusal::None;
    view.updateDevice(device("R"));
    EXPECT_EQ(cameras["R"]->inputsCreated, 1) << "construction already recorded the camera as shown";
    EXPECT_FALSE(showsPicture(view));

    view.updateDevice(device("A"));
    EXPECT_TRUE(showsPicture(view));
    EXPECT_EQ(view.captureDevice, device("A"));
}

INSTANTIATE_TEST_SUITE_P(Refusals, CameraPreviewRefusalTest,
                         ::testing::Values(Refusal::CannotCreateInput, Refusal::SessionRefuses),
                         [](const ::testing::TestParamInfo<Refusal>& info) {
                             return info.param == Refusal::CannotCreateInput ? "InputCannotBeCreated" : "SessionRefusesInput";
                         });

TEST_F(CameraPreviewInternalTest, NoCameraGivesARunningSessionWithoutPicture)
{
    CameraPreviewInternal view(std::nullopt, QRect());
    view.show();

    EXPECT_TRUE(view.captureSession.isRunning());
    EXPECT_EQ(view.captureInput, nullptr);
    EXPECT_FALSE(showsPicture(view));

    view.updateDevice(device("A"));
    EXPECT_TRUE(showsPicture(view));
}

TEST_F(CameraPreviewInternalTest, StopSessionStopsTheCameraAndDestructionNeverRestartsIt)
{
    {
        CameraPreviewInternal view(device("A"), QRect());
        view.show();
        events.clear();
        view.stopSession();
        EXPECT_FALSE(view.captureSession.isRunning());
        view.stopSession();
    }
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "stop A");
    EXPECT_EQ(std::count(events.begin(), events.end(), "start A"), 0) << "a released preview must not reopen the camera";
}

TEST_F(CameraPreviewInternalTest, PreviewSurfaceFollowsTheViewsBoundsAndKeepsThePicturesAspect)
{
    CameraPreviewInternal view(device("A"), QRect());
    view.show();
    view.resize(300, 300);

    EXPECT_EQ(view.previewLayer->geometry(), QRect(0, 0, 300, 300));

    struct Case {
        QSize frame;
        QRect bounds;
        QRect expected;
    };
    const Case cases[] = {
        {{640, 480}, {0, 0, 400, 225}, {50, 0, 300, 225}},   // 4:3 pillar-boxed
        {{1280, 720}, {0, 0, 400, 225}, {0, 0, 400, 225}},   // 16:9 fills it
        {{640, 160}, {0, 0, 400, 225}, {0, 63, 400, 100}},   // wide letter-boxed
        {{0, 0}, {0, 0, 400, 225}, {}},                      // no frame, no picture
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreviewWidget::pictureRect(c.frame, c.bounds), c.expected) << c.frame.width() << "x" << c.frame.height();
}

// The camera's frames are scaled to the preview's pixels before they reach the window; the
// input learns the preview's size when it is taken, and again on every resize.
TEST_F(CameraPreviewInternalTest, TheInputIsToldThePreviewsSizeInPixels)
{
    CameraPreviewInternal view(device("A"), QRect());
    view.show();
    EXPECT_EQ(cameras["A"]->frameBounds, view.previewLayer->size() * view.previewLayer->devicePixelRatio());

    view.resize(320, 180);
    EXPECT_EQ(cameras["A"]->frameBounds, QSize(320, 180) * view.previewLayer->devicePixelRatio());

    view.updateDevice(device("B"));
    EXPECT_EQ(cameras["B"]->frameBounds, QSize(320, 180) * view.previewLayer->devicePixelRatio())
        << "a camera chosen later is told the size the preview has now";
}

// The preview holds the camera only while someone can see it: each change of the window's
// visibility starts or stops the input exactly once.
TEST_F(CameraPreviewInternalTest, StreamsOnlyWhileTheWindowIsShownAndNotMinimised)
{
    QWidget window;
    auto* view = new CameraPreviewInternal(device("A"), QRect(), &window);
    EXPECT_EQ(events, (Events{"create A"}));

    window.show();
    EXPECT_TRUE(view->isOnScreen());
    window.showMinimized();
    EXPECT_FALSE(view->isOnScreen());
    window.showNormal();
    window.hide();
    window.show();

    EXPECT_EQ(events, (Events{"create A", "start A", "stop A", "start A", "stop A", "start A"}));
    EXPECT_TRUE(view->captureSession.isRunning());
    EXPECT_TRUE(showsPicture(*view));

    // A change of camera while the window is minimised opens nothing until it is restored.
    window.showMinimized();
    events.clear();
    view->updateDevice(device("B"));
    EXPECT_EQ(events, (Events{"create B"}));
    window.showNormal();
    EXPECT_EQ(events, (Events{"create B", "start B"}));
}

TEST_F(CameraPreviewInternalTest, APreviewPlacedIntoAWindowLaterFollowsThatWindow)
{
    auto* view = new CameraPreviewInternal(device("A"), QRect());
    QWidget window;
    view->setParent(&window);
    window.show();
    view->show();
    ASSERT_TRUE(view->captureSession.isRunning());

    window.showMinimized();

    EXPECT_FALSE(view->captureSession.isRunning());
    EXPECT_EQ(events, (Events{"create A", "start A", "stop A"}));
}

// Each reason the camera gives for not streaming, as the line the preview shows instead.
struct StatusCase {
    const char* name;
    VideoInputStatus answer;
    const char* line; // a part of the line that must be there
    bool waitsForTheCamera;
    std::optional<QList<NodeHolders::Holder>> holders = std::nullopt; // as the input finds them
};

class CameraPreviewStatusTest : public CameraPreviewInternalTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(CameraPreviewStatusTest, ARefusedStartSaysWhyInOneLine)
{
    const StatusCase& c = GetParam();
    CameraPreviewInternal view(device("A"), QRect());
    cameras["A"]->answer = c.answer;
    cameras["A"]->holders = c.holders;
    view.show();

    EXPECT_TRUE(view.statusLine().contains(QLatin1String(c.line))) << qPrintable(view.statusLine());
    EXPECT_FALSE(view.statusLine().contains(QLatin1Char('\n')));
    EXPECT_FALSE(showsPicture(view));
    EXPECT_EQ(view.captureSession.isWaitingForCamera(), c.waitsForTheCamera);

    // Hidden, the preview neither asks the camera nor has anything to say.
    view.hide();
    EXPECT_FALSE(view.captureSession.isWaitingForCamera());
    EXPECT_TRUE(view.statusLine().isEmpty());
}

TEST_P(CameraPreviewStatusTest, AStreamThatFailsBySelfSaysWhyInOneLine)
{
    const StatusCase& c = GetParam();
    CameraPreviewInternal view(device("A"), QRect());
    view.show();
    ASSERT_TRUE(showsPicture(view));

    cameras["A"]->holders = c.holders;
    static_cast<FakeInput&>(*view.captureInput).failWhileStreaming(c.answer);

    EXPECT_TRUE(view.statusLine().contains(QLatin1String(c.line))) << qPrintable(view.statusLine());
    EXPECT_FALSE(showsPicture(view)) << "the last picture of a stream that ended is not kept";
    EXPECT_EQ(view.captureSession.isWaitingForCamera(), c.waitsForTheCamera);
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, CameraPreviewStatusTest,
    ::testing::Values(StatusCase{"Busy", VideoInputStatus::Busy, "In use by another application", true},
                      StatusCase{"BusyWithItsHolderNamed", VideoInputStatus::Busy, "In use by v4l2-ctl (PID 4242)", true,
                                 QList<NodeHolders::Holder>{{4242, QStringLiteral("v4l2-ctl")}}},
                      StatusCase{"BusyByAnotherUser", VideoInputStatus::Busy, "In use by another user's program", true,
                                 QList<NodeHolders::Holder>{}},
                      StatusCase{"NoPermission", VideoInputStatus::NoPermission, "\"video\" group", false},
                      StatusCase{"NotACaptureDevice", VideoInputStatus::NotCaptureDevice, "Not a video capture device", false},
                      StatusCase{"Gone", VideoInputStatus::Gone, "no longer connected", false},
                      StatusCase{"OtherFailure", VideoInputStatus::Failed, "could not be started", false}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

TEST_F(CameraPreviewInternalTest, ABusyCamerasPictureComesBackByItselfOnceItIsFree)
{
    CameraPreviewInternal view(device("A"), QRect());
    cameras["A"]->answer = VideoInputStatus::Busy;
    view.show();
    ASSERT_TRUE(view.captureSession.isWaitingForCamera());

    // One more refusal while the other program still streams: the preview keeps waiting, one
    // attempt per interval rather than a loop.
    const auto attempts = [&] { return std::count(events.begin(), events.end(), "start A"); };
    ASSERT_TRUE(waitUntil([&] { return attempts() >= 2; }));
    EXPECT_TRUE(view.captureSession.isWaitingForCamera());
    EXPECT_EQ(view.statusLine(), CameraPreviewInternal::statusMessage(VideoInputStatus::Busy));

    cameras["A"]->answer = VideoInputStatus::Ok; // the other program stopped
    ASSERT_TRUE(waitUntil([&] { return showsPicture(view); }));
    EXPECT_TRUE(view.statusLine().isEmpty());
    EXPECT_FALSE(view.captureSession.isWaitingForCamera());
    EXPECT_TRUE(view.captureInput->isActive());
}

} // namespace
