#include "support/FakeSysfsTree.h"

#include "platform/capture/GstNodeVideoInput.h"

#include <gtest/gtest.h>

#include <QVideoSink>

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
