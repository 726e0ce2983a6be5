#pragma once

class QVideoSink;

// One camera's picture as an input of a capture session: a real camera through Qt Multimedia,
// or a simulated camera's synthetic picture. While started it delivers frames to the sink.
class VideoInput {
public:
    virtual ~VideoInput() = default;
    virtual bool start(QVideoSink* sink) = 0; // false when the device refuses to stream
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    // Whether a capture session may take this input now; a camera that is gone or held
    // elsewhere is refused, and the session then runs without a picture.
    virtual bool isAvailable() const { return true; }
};
