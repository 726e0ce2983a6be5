#pragma once

#include "platform/capture/VideoInputStatus.h"
#include "platform/v4l2/NodeHolders.h"

#include <functional>
#include <optional>

class QSize;
class QVideoSink;

// One camera's picture as an input of a capture session: a real camera's capture node, or a
// simulated camera's synthetic picture. While started it delivers frames to the sink.
class VideoInput {
public:
    using FailureHandler = std::function<void(VideoInputStatus)>;

    virtual ~VideoInput() = default;
    virtual bool start(QVideoSink* sink) = 0; // false when the device refuses to stream; status() says why
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    // Whether a capture session may take this input now; a camera that is gone is refused, and
    // the session then runs without a picture.
    virtual bool isAvailable() const { return true; }
    // Why the last start() was refused, or why a started stream ended by itself; Ok otherwise.
    virtual VideoInputStatus status() const { return VideoInputStatus::Ok; }
    // The size, in device pixels, the picture is shown at (empty: not known). An input that can
    // deliver smaller frames scales them to fit inside it; others ignore it.
    virtual void setFrameBounds(const QSize&) {}
    // While the input is busy: the user's programs that hold the camera (none: another user's
    // program holds it). Absent where the input cannot tell.
    virtual std::optional<QList<NodeHolders::Holder>> holders() const { return std::nullopt; }
    // Called on the thread that started the input when a started stream fails by itself (the
    // camera was taken by another program, or pulled out). Inputs that cannot fail that way
    // never call it.
    void setFailureHandler(FailureHandler handler) { m_failureHandler = std::move(handler); }

protected:
    void reportFailure(VideoInputStatus status) const
    {
        if (m_failureHandler)
            m_failureHandler(status);
    }

private:
    FailureHandler m_failureHandler;
};
