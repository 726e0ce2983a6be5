#include "platform/capture/QtCameraVideoInput.h"

#include <QCamera>
#include <QLoggingCategory>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoSink>

Q_LOGGING_CATEGORY(lcCameraInput, "corvane.capture.camera")

QtCameraVideoInput::QtCameraVideoInput(const QCameraDevice& device) : m_device(device) {}

QtCameraVideoInput::~QtCameraVideoInput()
{
    stop();
}

bool QtCameraVideoInput::isAvailable() const
{
    return !m_device.isNull() && QMediaDevices::videoInputs().contains(m_device);
}

bool QtCameraVideoInput::start(QVideoSink* sink)
{
    if (!sink || !isAvailable())
        return false;
    if (!m_camera) {
        m_session = std::make_unique<QMediaCaptureSession>();
        m_camera = std::make_unique<QCamera>(m_device);
        m_session->setCamera(m_camera.get());
    }
    m_session->setVideoSink(sink);
    m_camera->start();
    if (m_camera->error() != QCamera::NoError) {
        qCWarning(lcCameraInput) << "camera" << m_device.description() << "did not start:" << m_camera->errorString();
        m_session->setVideoSink(nullptr);
        return false;
    }
    return true;
}

void QtCameraVideoInput::stop()
{
    if (!m_camera)
        return;
    m_camera->stop();
    // The sink belongs to the capture session, which may outlive this input's streaming.
    m_session->setVideoSink(nullptr);
}

bool QtCameraVideoInput::isActive() const
{
    return m_camera && m_camera->isActive();
}
