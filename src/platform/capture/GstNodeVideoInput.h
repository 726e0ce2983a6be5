#pragma once

#include "platform/capture/GstPreviewPipeline.h"
#include "platform/capture/VideoInput.h"
#include "platform/v4l2/V4l2Ioctl.h"

#include <QString>

// A real camera's picture taken from its exact capture node (/dev/videoN) by the preview's
// GStreamer pipeline (v4l2src on that node). Naming the node, not a camera number, keeps two
// identical cameras apart.
//
// Before the pipeline opens the node, the input asks the driver, the way a second program may
// without disturbing the first, whether it could stream now: so a busy camera, a missing
// permission or a node that is not a camera is told apart from other failures.
class GstNodeVideoInput : public VideoInput {
public:
    GstNodeVideoInput(QString nodePath, V4l2IoctlOpener opener);

    bool start(QVideoSink* sink) override;
    void stop() override;
    bool isActive() const override { return m_pipeline.isRunning(); }
    VideoInputStatus status() const override { return m_status; }
    void setFrameBounds(const QSize& bounds) override { m_pipeline.setFrameBounds(bounds); }
    std::optional<QList<NodeHolders::Holder>> holders() const override { return NodeHolders::of(m_nodePath); }

    const QString& nodePath() const { return m_nodePath; }
    // The size the camera streams at (the preview may show its frames smaller); empty while it
    // does not stream.
    QSize streamSize() const { return m_pipeline.streamSize(); }

    // Whether the node could stream now, learned without taking it (CaptureNodeProbe).
    static VideoInputStatus probe(const QString& nodePath, const V4l2IoctlOpener& opener);

private:
    void pipelineFailed(const QString& message);

    QString m_nodePath;
    V4l2IoctlOpener m_opener;
    VideoInputStatus m_status = VideoInputStatus::Ok;
    GstPreviewPipeline m_pipeline{"v4l2src"};
};
