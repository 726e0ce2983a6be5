#include "platform/capture/GstPreviewPipeline.h"

#include "foundation/CrossThreadMailbox.h"
#include "foundation/TsanAnnotations.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <QLoggingCategory>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <cstring>
#include <mutex>

Q_LOGGING_CATEGORY(lcPipeline, "corvane.capture.pipeline")

namespace {
bool initialiseGStreamer()
{
    static const bool initialised = [] {
        GError* error = nullptr;
        const bool ok = gst_init_check(nullptr, nullptr, &error);
        if (error) {
            qCWarning(lcPipeline) << "GStreamer could not start:" << error->message;
            g_error_free(error);
        }
        return ok;
    }();
    return initialised;
}

// The layout of the frames the sink takes, read from their caps once per negotiation rather
// than parsed again for every frame. Used on the streaming thread only.
class FrameLayout {
public:
    FrameLayout() = default;
    FrameLayout(const FrameLayout&) = delete;
    FrameLayout& operator=(const FrameLayout&) = delete;
    ~FrameLayout() { gst_caps_replace(&m_caps, nullptr); }

    const GstVideoInfo* of(GstCaps* caps)
    {
        if (!caps)
            return nullptr;
        if (caps != m_caps && !(m_caps && gst_caps_is_equal(caps, m_caps))) {
            gst_caps_replace(&m_caps, caps);
            m_valid = gst_video_info_from_caps(&m_info, caps) && GST_VIDEO_INFO_FORMAT(&m_info) == GST_VIDEO_FORMAT_BGRx;
        }
        return m_valid ? &m_info : nullptr;
    }

private:
    GstCaps* m_caps = nullptr;
    GstVideoInfo m_info{};
    bool m_valid = false;
};

// One converted frame as the sink takes it. The pipeline's buffer is copied: it goes back to
// the source (a driver's queue) as soon as this returns.
QVideoFrame toVideoFrame(GstSample* sample, FrameLayout& layout)
{
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    const GstVideoInfo* known = layout.of(gst_sample_get_caps(sample));
    if (!known || !buffer)
        return {};
    GstVideoInfo info = *known;
    GstVideoFrame source;
    if (!gst_video_frame_map(&source, &info, buffer, GST_MAP_READ))
        return {};
    const int width = GST_VIDEO_FRAME_WIDTH(&source);
    const int height = GST_VIDEO_FRAME_HEIGHT(&source);
    QVideoFrame frame(QVideoFrameFormat(QSize(width, height), QVideoFrameFormat::Format_BGRX8888));
    if (frame.map(QVideoFrame::WriteOnly)) {
        const auto* from = static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&source, 0));
        const qsizetype fromStride = GST_VIDEO_FRAME_PLANE_STRIDE(&source, 0);
        const size_t rowBytes = size_t(width) * 4;
        for (int y = 0; y < height; ++y)
            std::memcpy(frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0), from + y * fromStride, rowBytes);
        frame.unmap();
    } else {
        frame = QVideoFrame();
    }
    gst_video_frame_unmap(&source);
    return frame;
}
} // namespace

// What the pipeline's threads share with the thread that started it. A new one is made for
// every start, so nothing of a stopped pipeline reaches a later one.
struct GstPreviewPipeline::Relay {
    // A lock the thread sanitizer sees (Qt's QMutex waits inside libQt6Core, where it cannot).
    std::mutex mutex;
    QVideoFrame pending;
    bool posted = false;
    QPointer<QVideoSink> sink; // used on the starting thread only
    CrossThreadMailbox* context = nullptr;
    std::weak_ptr<Relay> self;
    FailureHandler onFailure;
    qint64 delivered = 0;
    bool failed = false;
    FrameLayout layout; // streaming thread only

    // Streaming thread: keep the newest frame; post a hand-over only when none is on its way.
    void offer(QVideoFrame frame)
    {
        std::lock_guard lock(mutex);
        pending = std::move(frame);
        if (posted)
            return;
        posted = true;
        context->post([relay = self.lock()] { relay->handOver(); });
    }
    void handOver()
    {
        QVideoFrame frame;
        {
            std::lock_guard lock(mutex);
            frame = std::move(pending);
            pending = QVideoFrame();
            posted = false;
        }
        if (sink && frame.isValid()) {
            ++delivered;
            sink->setVideoFrame(frame);
        }
    }
    // Any thread: the pipeline stopped by itself. Reported once, on the starting thread.
    void fail(const QString& message)
    {
        context->post([relay = self.lock(), message] {
            if (relay->failed || !relay->sink)
                return;
            relay->failed = true;
            if (relay->onFailure)
                relay->onFailure(message);
        });
    }

    static GstFlowReturn newSample(GstAppSink* appsink, gpointer data)
    {
        GstSample* sample = gst_app_sink_pull_sample(appsink);
        if (!sample)
            return GST_FLOW_OK;
        auto* relay = static_cast<Relay*>(data);
        QVideoFrame frame = toVideoFrame(sample, relay->layout);
        gst_sample_unref(sample);
        if (frame.isValid())
            relay->offer(std::move(frame));
        return GST_FLOW_OK;
    }
    static GstBusSyncReply busMessage(GstBus*, GstMessage* message, gpointer data)
    {
        auto* relay = static_cast<Relay*>(data);
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            GError* error = nullptr;
            gchar* debug = nullptr;
            gst_message_parse_error(message, &error, &debug);
            relay->fail(QStringLiteral("%1 (%2)").arg(QString::fromUtf8(error ? error->message : "error"),
                                                     QString::fromUtf8(debug ? debug : "")));
            if (error)
                g_error_free(error);
            g_free(debug);
        } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
            relay->fail(QStringLiteral("the stream ended"));
        }
        // Nobody reads the bus otherwise; every message ends here.
        return GST_BUS_DROP;
    }
};

GstPreviewPipeline::GstPreviewPipeline(QByteArray source, QByteArray targetProperty)
    : m_source(std::move(source)), m_targetProperty(std::move(targetProperty))
{
}

GstPreviewPipeline::~GstPreviewPipeline()
{
    stop();
}

bool GstPreviewPipeline::start(QVideoSink* sink, const QByteArray& device, FailureHandler onFailure)
{
    stop();
    if (!sink || !initialiseGStreamer())
        return false;
    // decodebin passes raw frames through and decodes Motion-JPEG; one buffer at the sink, the
    // newest, and no clock: a preview shows what is there now rather than catching up.
    // A camera's node offers many sizes and v4l2src takes the largest: a 4K webcam would stream
    // 4K for a preview a few hundred pixels wide. The caps list the sizes up to 1280x720 first,
    // and any other size after them for a camera that has none of those, or (through PipeWire)
    // that another program already streams at a size of its choosing.
    const QByteArray preferSmaller = m_source.startsWith("v4l2src") || m_source.startsWith("pipewiresrc")
        ? QByteArray(" ! video/x-raw,width=(int)[1,1280],height=(int)[1,720];"
                     "image/jpeg,width=(int)[1,1280],height=(int)[1,720];video/x-raw;image/jpeg")
        : QByteArray();
    // videoconvertscale (GStreamer 1.22) converts and scales in one pass. Without chroma siting
    // (chroma-mode=none: the chroma is taken as it lies, which a picture scaled down to a
    // preview cannot show) it took 0.36-0.7 ms a frame into a 400x225 preview for YUYV and
    // decoded JPEG at 640x480 and 1280x720, where converting the whole frame took 0.35-1.8 ms.
    // Scaling first and converting after was cheaper only for decoded JPEG at 640x480 (0.26 ms)
    // and twice as dear at 1280x720. Older releases have no one-pass element and do that.
    static const bool convertScaleInOnePass = [] {
        GstElementFactory* factory = gst_element_factory_find("videoconvertscale");
        if (factory)
            gst_object_unref(factory);
        return factory != nullptr;
    }();
    const QByteArray convert = convertScaleInOnePass ? QByteArrayLiteral("videoconvertscale chroma-mode=none")
                                                     : QByteArrayLiteral("videoscale ! videoconvert");
    const QByteArray description = m_source + " name=source" + preferSmaller + " ! decodebin ! " + convert
                                   + " ! capsfilter name=size caps=video/x-raw,format=BGRx "
                                     "! appsink name=sink max-buffers=1 drop=true sync=false";
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.constData(), &error);
    if (error) {
        qCWarning(lcPipeline) << "no preview pipeline:" << error->message;
        g_error_free(error);
        if (pipeline)
            gst_object_unref(pipeline);
        return false;
    }
    if (!device.isEmpty()) {
        GstElement* source = gst_bin_get_by_name(GST_BIN(pipeline), "source");
        const bool known = g_object_class_find_property(G_OBJECT_GET_CLASS(source), m_targetProperty.constData());
        if (known)
            g_object_set(source, m_targetProperty.constData(), device.constData(), nullptr);
        gst_object_unref(source);
        if (!known) {
            // An element without it would take some other device.
            qCWarning(lcPipeline) << m_source << "has no property" << m_targetProperty;
            gst_object_unref(pipeline);
            return false;
        }
    }

    m_context = std::make_unique<CrossThreadMailbox>();
    m_relay = std::make_shared<Relay>();
    m_relay->self = m_relay;
    m_relay->sink = sink;
    m_relay->context = m_context.get();
    m_relay->onFailure = std::move(onFailure);

    GstElement* appsink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = &Relay::newSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &callbacks, m_relay.get(), nullptr);
    gst_object_unref(appsink);
    GstBus* bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, &Relay::busMessage, m_relay.get(), nullptr);
    gst_object_unref(bus);

    m_pipeline = pipeline;
    applyFrameBounds();
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        stop();
        return false;
    }
    return true;
}

void GstPreviewPipeline::stop()
{
    if (m_pipeline) {
        // Returns once the streaming threads have ended: no callback runs after this.
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        GstBus* bus = gst_element_get_bus(m_pipeline);
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
        gst_object_unref(m_pipeline);
        m_pipeline = nullptr;
    }
    if (m_relay)
        m_relay->sink = nullptr;
    m_relay.reset();
    // A failure report runs as an event of this context and may be what stops the pipeline:
    // the context must outlive that event.
    if (m_context)
        m_context.release()->deleteLater();
}

void GstPreviewPipeline::setFrameBounds(const QSize& bounds)
{
    const QSize valid = bounds.isEmpty() ? QSize() : bounds;
    if (valid == m_frameBounds)
        return;
    m_frameBounds = valid;
    applyFrameBounds();
}

void GstPreviewPipeline::applyFrameBounds()
{
    if (!m_pipeline)
        return;
    // Ranges rather than one size: the scaler picks the largest size inside them that keeps the
    // frame's aspect ratio, and keeps the camera's size when that already fits (no scaling up).
    // Square output pixels, as the window paints them.
    GstCaps* caps = m_frameBounds.isEmpty()
        ? gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", nullptr)
        : gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", "width", GST_TYPE_INT_RANGE, 1,
                              m_frameBounds.width(), "height", GST_TYPE_INT_RANGE, 1, m_frameBounds.height(),
                              "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr);
    GstElement* filter = gst_bin_get_by_name(GST_BIN(m_pipeline), "size");
    // Setting the caps asks the elements before it to negotiate again, while frames flow.
    g_object_set(filter, "caps", caps, nullptr);
    gst_object_unref(filter);
    gst_caps_unref(caps);
}

QSize GstPreviewPipeline::streamSize() const
{
    if (!m_pipeline)
        return {};
    QSize size;
    GstElement* source = gst_bin_get_by_name(GST_BIN(m_pipeline), "source");
    GstPad* pad = source ? gst_element_get_static_pad(source, "src") : nullptr;
    if (GstCaps* caps = pad ? gst_pad_get_current_caps(pad) : nullptr) {
        int width = 0, height = 0;
        const GstStructure* structure = gst_caps_get_size(caps) ? gst_caps_get_structure(caps, 0) : nullptr;
        if (structure && gst_structure_get_int(structure, "width", &width) && gst_structure_get_int(structure, "height", &height))
            size = QSize(width, height);
        gst_caps_unref(caps);
    }
    if (pad)
        gst_object_unref(pad);
    if (source)
        gst_object_unref(source);
    return size;
}

bool GstPreviewPipeline::push(const QByteArray& frame)
{
    if (!m_pipeline)
        return false;
    GstElement* source = gst_bin_get_by_name(GST_BIN(m_pipeline), "source");
    if (!source || !GST_IS_APP_SRC(source)) {
        if (source)
            gst_object_unref(source);
        return false;
    }
    // The frame's bytes are shared, not copied: the buffer keeps its own reference to them.
    auto* held = new QByteArray(frame);
    // A streaming thread lets go of the reference once the buffer is used up, through GStreamer's
    // queue, whose locks ThreadSanitizer does not see.
    TsanAnnotations::release(held);
    GstBuffer* buffer = gst_buffer_new_wrapped_full(GST_MEMORY_FLAG_READONLY, const_cast<char*>(held->constData()),
                                                    size_t(held->size()), 0, size_t(held->size()), held,
                                                    [](gpointer data) {
                                                        TsanAnnotations::acquire(data);
                                                        delete static_cast<QByteArray*>(data);
                                                    });
    const bool pushed = gst_app_src_push_buffer(GST_APP_SRC(source), buffer) == GST_FLOW_OK;
    gst_object_unref(source);
    return pushed;
}

qint64 GstPreviewPipeline::framesDelivered() const
{
    return m_relay ? m_relay->delivered : 0;
}
