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
};
