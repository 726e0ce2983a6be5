#include "platform/capture/GstNodeVideoInput.h"

#include "platform/capture/CaptureNodeProbe.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QMutex>
#include <QThreadPool>

#include <cerrno>

Q_LOGGING_CATEGORY(lcNodeInput, "corvane.capture.node")

// What a lookup on a pool thread shares with the input: the object its answer is posted to,
// cleared under the lock when the input goes, so a late answer reaches nothing.
struct GstNodeVideoInput::Lookup {
    QMutex mutex;
    QObject* context = nullptr;
};

GstNodeVideoInput::GstNodeVideoInput(QString nodePath, V4l2IoctlOpener opener, std::shared_ptr<PipeWireVideoSources> pipeWire)
    : m_nodePath(std::move(nodePath)), m_opener(std::move(opener)), m_pipeWire(std::move(pipeWire))
{
}

GstNodeVideoInput::~GstNodeVideoInput()
{
    if (m_lookup) {
        QObject* context;
        {
            QMutexLocker lock(&m_lookup->mutex);
            context = std::exchange(m_lookup->context, nullptr);
        }
        // An answer already posted to it goes with it.
        delete context;
    }
    // The pipelines stop themselves; nothing here runs after that.
}

VideoInputStatus GstNodeVideoInput::probe(const QString& nodePath, const V4l2IoctlOpener& opener)
{
    return CaptureNodeProbe::streamStatus(nodePath, opener);
}

bool GstNodeVideoInput::start(QVideoSink* sink)
{
    stop();
    m_sink = sink;
    m_status = VideoInputStatus::Ok;
    if (m_pipeWire && m_pipeWire->mayBeRunning()) {
        lookUpPipeWireNode();
        return true;
    }
    return startNode();
}

bool GstNodeVideoInput::startNode()
{
    m_status = probe(m_nodePath, m_opener);
    if (m_status != VideoInputStatus::Ok)
        return false;
    if (!startPipeline(Route::Node, m_nodePath.toLocal8Bit())) {
        // The driver may tell why (another program took the camera in between).
        const VideoInputStatus status = probe(m_nodePath, m_opener);
        m_status = status == VideoInputStatus::Ok ? VideoInputStatus::Failed : status;
        return false;
    }
    m_route = Route::Node;
    return true;
}

void GstNodeVideoInput::lookUpPipeWireNode()
{
    if (!m_lookup) {
        m_lookup = std::make_shared<Lookup>();
        m_lookup->context = new QObject;
    }
    m_lookingUp = true;
    const quint64 generation = ++m_generation;
    QThreadPool::globalInstance()->start([lookup = m_lookup, sources = m_pipeWire, path = m_nodePath, generation, this] {
        const auto listing = sources->list(kPipeWireLimit);
        std::optional<PipeWireVideoSources::Target> target;
        if (listing)
            target = PipeWireVideoSources::targetFor(*listing, path);
        QMutexLocker lock(&lookup->mutex);
        // The context lives on the input's thread and is deleted with the input, taking a
        // posted answer with it: `this` is only used while the input exists.
        if (lookup->context) {
            QMetaObject::invokeMethod(
                lookup->context,
                [this, generation, reached = listing.has_value(), target] { pipeWireLookedUp(generation, reached, target); },
                Qt::QueuedConnection);
        }
    });
}

void GstNodeVideoInput::pipeWireLookedUp(quint64 generation, bool reached, std::optional<PipeWireVideoSources::Target> target)
{
    // An answer to a start that was stopped since.
    if (generation != m_generation || !m_lookingUp)
        return;
    m_lookingUp = false;
    if (target) {
        if (startPipeline(Route::PipeWire, target->object)) {
            qCInfo(lcNodeInput) << "preview of" << m_nodePath << "through PipeWire node" << target->id;
            m_route = Route::PipeWire;
            return;
        }
        qCInfo(lcNodeInput) << "PipeWire node" << target->id << "of" << m_nodePath << "did not start; taking the node";
    } else if (reached) {
        qCDebug(lcNodeInput) << "PipeWire offers no node of" << m_nodePath;
    }
    if (!startNode())
        reportFailure(m_status);
}

bool GstNodeVideoInput::startPipeline(Route route, const QByteArray& target)
{
    GstPreviewPipeline& pipeline = route == Route::PipeWire ? m_pipeWirePipeline : m_nodePipeline;
    return pipeline.start(m_sink, target, [this](const QString& message) { pipelineFailed(message); });
}

void GstNodeVideoInput::stopPipelines()
{
    m_nodePipeline.stop();
    m_pipeWirePipeline.stop();
}

void GstNodeVideoInput::stop()
{
    m_lookingUp = false;
    ++m_generation;
    stopPipelines();
    m_route = Route::None;
}

void GstNodeVideoInput::setFrameBounds(const QSize& bounds)
{
    m_nodePipeline.setFrameBounds(bounds);
    m_pipeWirePipeline.setFrameBounds(bounds);
}

QSize GstNodeVideoInput::streamSize() const
{
    return (m_route == Route::PipeWire ? m_pipeWirePipeline : m_nodePipeline).streamSize();
}

void GstNodeVideoInput::pipelineFailed(const QString& message)
{
    qCInfo(lcNodeInput) << "preview of" << m_nodePath << "stopped:" << message;
    const Route failed = m_route;
    stopPipelines();
    m_route = Route::None;
    // The daemon went away, or its node of the camera failed: the capture node may still serve.
    if (failed == Route::PipeWire && startNode())
        return;
    if (failed == Route::Node) {
        // The driver tells why: another program has the stream now, or the node has gone.
        const VideoInputStatus status = probe(m_nodePath, m_opener);
        m_status = status == VideoInputStatus::Ok ? VideoInputStatus::Failed : status;
    }
    reportFailure(m_status);
}
