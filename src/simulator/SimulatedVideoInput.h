#pragma once

#include "platform/capture/VideoInput.h"

#include <QPointer>
#include <QSize>
#include <QVideoSink>

#include <cstdint>
#include <memory>

class QTimer;
class SimulatedCamera;

// A simulated camera's synthetic picture as a video input: about 30 frames a second, rendered
// on the thread that started it and handed to the sink. An unplugged (or destroyed) camera
// stops delivering, as a real camera's stream ends when it is pulled out.
class SimulatedVideoInput : public VideoInput {
public:
    static constexpr int kFrameIntervalMs = 33;

    explicit SimulatedVideoInput(std::weak_ptr<SimulatedCamera> camera, QSize frameSize = QSize(640, 360));
    ~SimulatedVideoInput() override;

    bool start(QVideoSink* sink) override;
    void stop() override;
    bool isActive() const override;

    QSize frameSize() const { return m_frameSize; }
    int64_t framesDelivered() const { return m_frameNumber; }

private:
    void deliverFrame();

    std::weak_ptr<SimulatedCamera> m_camera;
    QSize m_frameSize;
    std::unique_ptr<QTimer> m_timer;
    QPointer<QVideoSink> m_sink;
    int64_t m_frameNumber = 0;
};
