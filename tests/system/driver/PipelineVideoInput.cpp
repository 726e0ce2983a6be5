#include "driver/PipelineVideoInput.h"

// The pipeline names the description's last element and links on from it; a description that
// ends in caps gets an element of its own to carry the name.
PipelineVideoInput::PipelineVideoInput(const QByteArray& source) : m_pipeline(source + " ! identity") {}

bool PipelineVideoInput::start(QVideoSink* sink)
{
    m_status = VideoInputStatus::Ok;
    if (m_pipeline.start(sink, {}, [this](const QString&) {
            m_pipeline.stop();
            m_status = VideoInputStatus::Failed;
            reportFailure(m_status);
        }))
        return true;
    m_status = VideoInputStatus::Failed;
    return false;
}
