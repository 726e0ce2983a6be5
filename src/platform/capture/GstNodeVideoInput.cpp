#include "platform/capture/GstNodeVideoInput.h"

#include "platform/capture/CaptureNodeProbe.h"

#include <QLoggingCategory>

#include <cerrno>

Q_LOGGING_CATEGORY(lcNodeInput, "corvane.capture.node")

GstNodeVideoInput::GstNodeVideoInput(QString nodePath, V4l2IoctlOpener opener)
    : m_nodePath(std::move(nodePath)), m_opener(std::move(opener))
{
}

VideoInputStatus GstNodeVideoInput::probe(const QString& nodePath, const V4l2IoctlOpener& opener)
{
    return CaptureNodeProbe::streamStatus(nodePath, opener);
}

bool GstNodeVideoInput::start(QVideoSink* sink)
{
    stop();
    m_status = probe(m_nodePath, m_opener);
    if (m_status != VideoInputStatus::Ok)
        return false;
    if (!m_pipeline.start(sink, m_nodePath.toLocal8Bit(), [this](const QString& message) { pipelineFailed(message); })) {
        // The driver may tell why (another program took the camera in between).
        const VideoInputStatus status = probe(m_nodePath, m_opener);
        m_status = status == VideoInputStatus::Ok ? VideoInputStatus::Failed : status;
        return false;
    }
    return true;
}

void GstNodeVideoInput::stop()
{
    m_pipeline.stop();
}

void GstNodeVideoInput::pipelineFailed(const QString& message)
{
    qCInfo(lcNodeInput) << "preview of" << m_nodePath << "stopped:" << message;
    m_pipeline.stop();
    // The driver tells why: another program has the stream now, or the node has gone.
    const VideoInputStatus status = probe(m_nodePath, m_opener);
    m_status = status == VideoInputStatus::Ok ? VideoInputStatus::Failed : status;
    reportFailure(m_status);
}
