#pragma once

#include "foundation/CrossThreadMailbox.h"

#include <QByteArray>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class QVideoSink;
struct _GstElement;

// The preview's GStreamer pipeline: a source element (named "source") whose frames, raw or
// Motion-JPEG, are decoded where needed, converted to 32-bit RGB and handed to a video sink.
// A real camera's capture node and a simulated camera's encoded frames go through the same
// conversion, so the path real frames take is the one tests and benchmarks exercise.
//
// Frames are handed over one at a time: a frame that arrives while the last one still waits
// for the sink's thread replaces it, so a slow window never builds a backlog.
//
// Given the size the picture is shown at, the pipeline scales each frame down to fit it in the
// same pass as the conversion: a 1280x720 camera shown in a 400x225 preview then costs one
// small conversion and copy per frame instead of a full-size conversion, a full-size copy and a
// scaling on the window's thread. It never scales up; the window does that.
class GstPreviewPipeline {
public:
    using FailureHandler = std::function<void(const QString& message)>;

    // `source` describes the source element, without its name; `targetProperty` is the
    // property of it that start() sets to the device (v4l2src's "device", pipewiresrc's
    // "target-object").
    explicit GstPreviewPipeline(QByteArray source, QByteArray targetProperty = QByteArrayLiteral("device"));
    ~GstPreviewPipeline();
    GstPreviewPipeline(const GstPreviewPipeline&) = delete;
    GstPreviewPipeline& operator=(const GstPreviewPipeline&) = delete;

    // Builds and starts the pipeline. `device`, when given, is set on the source's target
    // property (never spliced into the description, so no path can change the pipeline).
    // `onFailure` runs on the calling thread when the running pipeline stops by itself.
    bool start(QVideoSink* sink, const QByteArray& device, FailureHandler onFailure);
    void stop();
    bool isRunning() const { return m_pipeline != nullptr; }

    // The size, in device pixels, the frames are shown at: each frame is scaled to fit inside
    // it, keeping its aspect ratio. An empty size delivers frames at the camera's size. May be
    // called at any time; a running pipeline renegotiates without stopping.
    void setFrameBounds(const QSize& bounds);
    QSize frameBounds() const { return m_frameBounds; }
    // The size of the frames the source sends, as negotiated; empty until it streams.
    QSize streamSize() const;

    // For an application source: one frame's bytes, in the caps the source was described with.
    bool push(const QByteArray& frame);
    // Frames handed to the sink since the start (tests and measurements).
    qint64 framesDelivered() const;

private:
    struct Relay;

    void applyFrameBounds();

    QByteArray m_source;
    QByteArray m_targetProperty;
    QSize m_frameBounds;
    _GstElement* m_pipeline = nullptr;
    std::shared_ptr<Relay> m_relay;
    std::unique_ptr<CrossThreadMailbox> m_context;
};
