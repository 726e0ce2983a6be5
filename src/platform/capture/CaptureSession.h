#pragma once

#include <QObject>

#include <memory>

class QVideoSink;
class VideoInput;

// Connects one camera's video input to a video sink that a preview paints from. The session
// may run without an input (the preview then shows no picture); an input added while it runs
// starts delivering at once. It takes one input at a time: a second one is refused until the
// first is removed, as a camera session takes one video device.
class CaptureSession : public QObject {
    Q_OBJECT
public:
    explicit CaptureSession(QObject* parent = nullptr);
    ~CaptureSession() override;

    QVideoSink* videoSink() const { return m_sink; }

    bool canAddInput(const std::shared_ptr<VideoInput>& input) const;
    // Does nothing when canAddInput() refuses the input.
    void addInput(std::shared_ptr<VideoInput> input);
    // Stops and detaches the input if it is this session's; clears the picture.
    void removeInput(const std::shared_ptr<VideoInput>& input);
    const std::shared_ptr<VideoInput>& input() const { return m_input; }

    void startRunning();
    void stopRunning();
    bool isRunning() const { return m_running; }

signals:
    void runningChanged(bool running);

private:
    void startInput();
    void clearPicture();

    QVideoSink* m_sink;
    std::shared_ptr<VideoInput> m_input;
    bool m_running = false;
};
