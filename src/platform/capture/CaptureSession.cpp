#include "platform/capture/CaptureSession.h"

#include "platform/capture/VideoInput.h"

#include <QLoggingCategory>
#include <QVideoFrame>
#include <QVideoSink>

Q_LOGGING_CATEGORY(lcCapture, "corvane.capture")

CaptureSession::CaptureSession(QObject* parent) : QObject(parent), m_sink(new QVideoSink(this)) {}

CaptureSession::~CaptureSession()
{
    // The input may hold a camera that streams into our sink; stop it before the sink goes.
    if (m_input && m_running)
        m_input->stop();
}

bool CaptureSession::canAddInput(const std::shared_ptr<VideoInput>& input) const
{
    return input && !m_input && input->isAvailable();
}

void CaptureSession::addInput(std::shared_ptr<VideoInput> input)
{
    if (!canAddInput(input))
        return;
    m_input = std::move(input);
    if (m_running)
        startInput();
}

void CaptureSession::removeInput(const std::shared_ptr<VideoInput>& input)
{
    if (!input || input != m_input)
        return;
    // Only a running session has started its input.
    if (m_running)
        m_input->stop();
    m_input.reset();
    clearPicture();
}

void CaptureSession::startRunning()
{
    if (m_running)
        return;
    m_running = true;
    if (m_input)
        startInput();
    emit runningChanged(true);
}

void CaptureSession::stopRunning()
{
    if (!m_running)
        return;
    m_running = false;
    if (m_input)
        m_input->stop();
    emit runningChanged(false);
}

void CaptureSession::startInput()
{
    // A camera that refuses to stream leaves a running session without a picture; nothing is
    // shown to the user, as when no input could be added at all.
    if (!m_input->start(m_sink))
        qCInfo(lcCapture) << "video input refused to start";
}

void CaptureSession::clearPicture()
{
    m_sink->setVideoFrame(QVideoFrame());
}
