#pragma once

#include "platform/capture/VideoInputStatus.h"

#include <QObject>
#include <QSize>

#include <memory>

class QTimer;
class QVideoSink;
class VideoInput;

// Connects one camera's video input to a video sink that a preview paints from. The session
// may run without an input (the preview then shows no picture); an input added while it runs
// starts delivering at once. It takes one input at a time: a second one is refused until the
// first is removed, as a camera session takes one video device.
//
// A running session whose camera is busy (another program streams from it) tries again every
// kBusyRetryMs until the camera is free; the input's status says why no picture comes.
class CaptureSession : public QObject {
    Q_OBJECT
public:
    static constexpr int kBusyRetryMs = 1000;

    explicit CaptureSession(QObject* parent = nullptr);
    ~CaptureSession() override;

    QVideoSink* videoSink() const { return m_sink; }

    bool canAddInput(const std::shared_ptr<VideoInput>& input) const;
    // Does nothing when canAddInput() refuses the input.
    void addInput(std::shared_ptr<VideoInput> input);
    // Stops and detaches the input if it is this session's; clears the picture.
    void removeInput(const std::shared_ptr<VideoInput>& input);
    const std::shared_ptr<VideoInput>& input() const { return m_input; }

    // The size, in device pixels, the sink's frames are shown at; passed on to the input (now
    // and to any input added later), which may deliver frames scaled to fit it.
    void setFrameBounds(const QSize& bounds);
    QSize frameBounds() const { return m_frameBounds; }

    void startRunning();
    void stopRunning();
    bool isRunning() const { return m_running; }

    // Why the running session's input shows no picture (Ok while it streams, and whenever the
    // session is stopped or has no input).
    VideoInputStatus inputStatus() const { return m_status; }
    // Whether a busy camera is being watched for becoming free.
    bool isWaitingForCamera() const;

signals:
    void runningChanged(bool running);
    void inputStatusChanged(VideoInputStatus status);

private:
    void startInput();
    void inputFailed(VideoInputStatus status);
    void retryInput();
    void setStatus(VideoInputStatus status);
    void clearPicture();

    QVideoSink* m_sink;
    QTimer* m_retry;
    std::shared_ptr<VideoInput> m_input;
    bool m_running = false;
    VideoInputStatus m_status = VideoInputStatus::Ok;
    QSize m_frameBounds;
};
