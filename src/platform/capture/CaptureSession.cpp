#include "platform/capture/CaptureSession.h"

#include "platform/capture/VideoInput.h"

#include <QLoggingCategory>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoSink>

Q_LOGGING_CATEGORY(lcCapture, "corvane.capture")

CaptureSession::CaptureSession(QObject* parent) : QObject(parent), m_sink(new QVideoSink(this)), m_retry(new QTimer(this))
{
    // One attempt per interval, each scheduled after the last one failed: a camera held by a
    // video call may stay busy for hours, and asking the driver once a second costs nothing.
    m_retry->setSingleShot(true);
    m_retry->setInterval(kBusyRetryMs);
    connect(m_retry, &QTimer::timeout, this, &CaptureSession::retryInput);
}

CaptureSession::~CaptureSession()
{
    // The input may hold a camera that streams into our sink; stop it before the sink goes.
    if (m_input) {
        m_input->setFailureHandler({});
        if (m_running)
            m_input->stop();
    }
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
    m_input->setFrameBounds(m_frameBounds);
    m_input->setFailureHandler([this](VideoInputStatus status) { inputFailed(status); });
    if (m_running)
        startInput();
}

void CaptureSession::removeInput(const std::shared_ptr<VideoInput>& input)
{
    if (!input || input != m_input)
        return;
    m_retry->stop();
    m_input->setFailureHandler({});
    // Only a running session has started its input.
    if (m_running)
        m_input->stop();
    m_input.reset();
    clearPicture();
    setStatus(VideoInputStatus::Ok);
}

void CaptureSession::setFrameBounds(const QSize& bounds)
{
    m_frameBounds = bounds;
    if (m_input)
        m_input->setFrameBounds(bounds);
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
    m_retry->stop();
    if (m_input)
        m_input->stop();
    setStatus(VideoInputStatus::Ok);
    emit runningChanged(false);
}

bool CaptureSession::isWaitingForCamera() const
{
    return m_retry->isActive();
}

void CaptureSession::startInput()
{
    if (m_input->start(m_sink)) {
        setStatus(VideoInputStatus::Ok);
        return;
    }
    // A refusal without a reason still shows no picture; say that much.
    const VideoInputStatus status = m_input->status();
    qCInfo(lcCapture) << "video input refused to start:" << int(status);
    setStatus(status == VideoInputStatus::Ok ? VideoInputStatus::Failed : status);
    if (m_status == VideoInputStatus::Busy)
        m_retry->start();
}

void CaptureSession::inputFailed(VideoInputStatus status)
{
    if (!m_running || !m_input)
        return;
    m_input->stop();
    clearPicture();
    setStatus(status);
    if (status == VideoInputStatus::Busy)
        m_retry->start();
}

void CaptureSession::retryInput()
{
    if (!m_running || !m_input)
        return;
    m_input->stop();
    startInput();
}

void CaptureSession::setStatus(VideoInputStatus status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit inputStatusChanged(status);
}

void CaptureSession::clearPicture()
{
    m_sink->setVideoFrame(QVideoFrame());
}
