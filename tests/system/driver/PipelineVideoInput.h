#pragma once

#include "platform/capture/GstPreviewPipeline.h"
#include "platform/capture/VideoInput.h"

// A video input fed by any GStreamer source, through the preview's own pipeline. The preview
// measurement streams the very frames its reference pipeline shows (the same source
// description) into the window, so the two differ only in what happens to a frame after it is
// made.
class PipelineVideoInput : public VideoInput {
public:
    // `source` is a GStreamer description whose last element the pipeline names and links on.
    explicit PipelineVideoInput(const QByteArray& source);

    bool start(QVideoSink* sink) override;
    void stop() override { m_pipeline.stop(); }
    bool isActive() const override { return m_pipeline.isRunning(); }
    VideoInputStatus status() const override { return m_status; }
    void setFrameBounds(const QSize& bounds) override { m_pipeline.setFrameBounds(bounds); }

private:
    GstPreviewPipeline m_pipeline;
    VideoInputStatus m_status = VideoInputStatus::Ok;
};
