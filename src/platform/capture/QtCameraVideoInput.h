#pragma once

#include "platform/capture/VideoInput.h"

#include <QCameraDevice>

#include <memory>

class QCamera;
class QMediaCaptureSession;

// A real camera's picture through Qt Multimedia: a QCamera in its own QMediaCaptureSession
// whose video output is the capture session's sink.
class QtCameraVideoInput : public VideoInput {
public:
    explicit QtCameraVideoInput(const QCameraDevice& device);
    ~QtCameraVideoInput() override;

    bool start(QVideoSink* sink) override;
    void stop() override;
    bool isActive() const override;
    // A camera that is no longer listed (unplugged) cannot become an input. A null device is
    // refused too: Qt would quietly open its default camera, or a test pattern, instead.
    bool isAvailable() const override;

    const QCameraDevice& device() const { return m_device; }

private:
    QCameraDevice m_device;
    std::unique_ptr<QMediaCaptureSession> m_session;
    std::unique_ptr<QCamera> m_camera;
};
