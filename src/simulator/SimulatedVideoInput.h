#pragma once

#include "platform/capture/VideoInput.h"
#include "simulator/SimulatedStreamFormat.h"

#include <QPointer>
#include <QSize>
#include <QVideoSink>

#include <cstdint>
#include <memory>

class GstPreviewPipeline;
class QTimer;
class SimulatedCamera;

// A simulated camera's synthetic picture as a video input: about 30 frames a second, rendered
// on the thread that started it and handed to the sink. An unplugged (or destroyed) camera
// stops delivering, as a real camera's stream ends when it is pulled out.
//
// A camera that streams YUYV or Motion-JPEG encodes each frame so and feeds it through the
// preview's GStreamer pipeline, which decodes and converts it as it does a real camera's.
class SimulatedVideoInput : public VideoInput {
public:
    static constexpr int kFrameIntervalMs = 33;

    explicit SimulatedVideoInput(std::weak_ptr<SimulatedCamera> camera, QSize frameSize = QSize(640, 360));
    ~SimulatedVideoInput() override;

    bool start(QVideoSink* sink) override;
    void stop() override;
    bool isActive() const override;
    void setFrameBounds(const QSize& bounds) override;

    QSize frameSize() const { return m_frameSize; }
    SimulatedStreamFormat format() const { return m_format; }
    int64_t framesDelivered() const { return m_frameNumber; }

    // One frame as the camera sends it in a format other than RGB: YUYV 4:2:2 (BT.601, limited
    // range) or a JPEG picture.
    static QByteArray encode(const QImage& image, SimulatedStreamFormat format);

private:
    void deliverFrame();
    QByteArray sourceDescription() const;

    std::weak_ptr<SimulatedCamera> m_camera;
    QSize m_frameSize;
    SimulatedStreamFormat m_format = SimulatedStreamFormat::Rgb;
    std::unique_ptr<GstPreviewPipeline> m_pipeline;
    std::unique_ptr<QTimer> m_timer;
    QPointer<QVideoSink> m_sink;
    QSize m_frameBounds;
    int64_t m_frameNumber = 0;
};
