#include "platform/capture/CaptureDeviceHandle.h"
#include "platform/capture/VideoInput.h"
#include "views/CameraPreviewInternal.h"
#include "views/PreviewWidget.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <algorithm>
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
};

class FakeInput : public VideoInput {
public:
    FakeInput(std::shared_ptr<FakeCamera> camera, Events& events) : m_camera(std::move(camera)), m_events(events) {}
    bool start(QVideoSink* sink) override
    {
        m_events.push_back("start " + m_camera->id);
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

class CameraPreviewInternalTest : public ::testing::Test {
protected:
    // A platform device for a fake camera; a second call with the same id is another object
    // standing for the same camera, as a fresh listing would give.
    PlatformCaptureDevice device(const std::string& id, Refusal refusal = Refusal::None)
    {
        auto& camera = cameras[id];
        if (!camera)
            camera = std::make_shared<FakeCamera>(FakeCamera{id});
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

TEST_F(CameraPreviewInternalTest, ConstructionStartsTheSessionWithTheCamerasInput)
{
    CameraPreviewInternal view(device("A"), QRect());

    EXPECT_EQ(events, (Events{"create A", "start A"}));
    EXPECT_TRUE(view.captureSession.isRunning());
    EXPECT_EQ(view.captureDevice, device("A"));
    ASSERT_NE(view.captureInput, nullptr);
    EXPECT_EQ(view.captureSession.input(), view.captureInput);
    EXPECT_TRUE(showsPicture(view));
    ASSERT_NE(view.previewLayer, nullptr);
    EXPECT_EQ(view.previewLayer->geometry(), QRect(0, 0, 400, 225));
}

TEST_F(CameraPreviewInternalTest, UpdateWithTheCameraAlreadyShownChangesNothing)
{
    CameraPreviewInternal view(device("A"), QRect());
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

} // namespace
