#include "platform/capture/CaptureSession.h"
#include "platform/capture/VideoInput.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <memory>
#include <vector>

namespace {

// Records what the session asks of it; delivers one frame when started.
class RecordingInput : public VideoInput {
public:
    std::vector<std::string> calls;
    bool refusesToStream = false;
    bool available = true;
    QVideoSink* sink = nullptr;

    bool start(QVideoSink* s) override
    {
        calls.push_back("start");
        if (refusesToStream)
            return false;
        sink = s;
        QVideoFrame frame(QVideoFrameFormat(QSize(4, 4), QVideoFrameFormat::Format_BGRA8888));
        s->setVideoFrame(frame);
        return true;
    }
    void stop() override
    {
        calls.push_back("stop");
        sink = nullptr;
    }
    bool isActive() const override { return sink != nullptr; }
    bool isAvailable() const override { return available; }
};

using Calls = std::vector<std::string>;

TEST(CaptureSessionTest, InputAddedToARunningSessionStreamsAtOnce)
{
    CaptureSession session;
    session.startRunning();
    auto input = std::make_shared<RecordingInput>();

    ASSERT_TRUE(session.canAddInput(input));
    session.addInput(input);

    EXPECT_TRUE(input->isActive());
    EXPECT_EQ(input->sink, session.videoSink());
    EXPECT_TRUE(session.videoSink()->videoFrame().isValid());
}

TEST(CaptureSessionTest, StopAndStartPassToTheInputAndRepeatedCallsAreHarmless)
{
    CaptureSession session;
    auto input = std::make_shared<RecordingInput>();
    session.addInput(input);
    EXPECT_TRUE(input->calls.empty()) << "a session that is not running must not open the camera";

    session.startRunning();
    session.startRunning();
    EXPECT_TRUE(session.isRunning());
    session.stopRunning();
    session.stopRunning();

    EXPECT_FALSE(session.isRunning());
    EXPECT_EQ(input->calls, (Calls{"start", "stop"}));
}

TEST(CaptureSessionTest, RefusesNoInputASecondInputAndAnUnavailableOne)
{
    CaptureSession session;
    auto first = std::make_shared<RecordingInput>();
    auto second = std::make_shared<RecordingInput>();
    auto unavailable = std::make_shared<RecordingInput>();
    unavailable->available = false;

    EXPECT_FALSE(session.canAddInput(nullptr));
    EXPECT_FALSE(session.canAddInput(unavailable));
    session.addInput(unavailable);
    EXPECT_EQ(session.input(), nullptr);

    session.addInput(first);
    EXPECT_FALSE(session.canAddInput(second));
    session.addInput(second);
    EXPECT_EQ(session.input(), first);

    session.removeInput(first);
    EXPECT_TRUE(session.canAddInput(second));
}

TEST(CaptureSessionTest, RemovingTheInputStopsItAndBlanksThePicture)
{
    CaptureSession session;
    auto input = std::make_shared<RecordingInput>();
    auto stranger = std::make_shared<RecordingInput>();
    session.addInput(input);
    session.startRunning();

    session.removeInput(stranger);
    EXPECT_EQ(session.input(), input) << "removing an input the session does not hold changes nothing";

    session.removeInput(input);
    EXPECT_EQ(session.input(), nullptr);
    EXPECT_FALSE(input->isActive());
    EXPECT_FALSE(session.videoSink()->videoFrame().isValid());
    EXPECT_TRUE(session.isRunning()) << "the session keeps running without an input";
}

TEST(CaptureSessionTest, InputThatRefusesToStreamLeavesARunningSessionWithoutPicture)
{
    CaptureSession session;
    auto input = std::make_shared<RecordingInput>();
    input->refusesToStream = true;
    session.addInput(input);

    session.startRunning();

    EXPECT_TRUE(session.isRunning());
    EXPECT_FALSE(session.videoSink()->videoFrame().isValid());
}

TEST(CaptureSessionTest, DestroyingTheSessionStopsAStreamingInput)
{
    auto input = std::make_shared<RecordingInput>();
    {
        CaptureSession session;
        session.addInput(input);
        session.startRunning();
    }
    EXPECT_FALSE(input->isActive());
}

} // namespace
