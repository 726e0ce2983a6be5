#include "simulator/SimulatedVideoInput.h"

#include "simulator/SimulatedCamera.h"

#include <QTimer>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <algorithm>
#include <cstring>

SimulatedVideoInput::SimulatedVideoInput(std::weak_ptr<SimulatedCamera> camera, QSize frameSize)
    : m_camera(std::move(camera)), m_frameSize(frameSize), m_timer(std::make_unique<QTimer>())
{
    m_timer->setInterval(kFrameIntervalMs);
    m_timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] { deliverFrame(); });
}

SimulatedVideoInput::~SimulatedVideoInput() = default;

bool SimulatedVideoInput::start(QVideoSink* sink)
{
    auto camera = m_camera.lock();
    if (!sink || !camera || camera->stallsAllRequests())
        return false;
    m_sink = sink;
    m_timer->start();
    return true;
}

void SimulatedVideoInput::stop()
{
    m_timer->stop();
    m_sink.clear();
}

bool SimulatedVideoInput::isActive() const
{
    return m_timer->isActive();
}

void SimulatedVideoInput::deliverFrame()
{
    auto camera = m_camera.lock();
    if (!camera || camera->stallsAllRequests() || !m_sink) {
        stop();
        return;
    }
    const QImage image = camera->renderFrame(m_frameSize, m_frameNumber++);
    if (image.isNull())
        return;

    // Qt 6.4 cannot wrap a QImage in a QVideoFrame: copy the scan lines into a mapped frame.
    const QVideoFrameFormat format(image.size(), QVideoFrameFormat::pixelFormatFromImageFormat(image.format()));
    QVideoFrame frame(format);
    if (!frame.map(QVideoFrame::WriteOnly))
        return;
    const int rowBytes = std::min<int>(image.bytesPerLine(), frame.bytesPerLine(0));
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), image.constScanLine(y), rowBytes);
    frame.unmap();
    m_sink->setVideoFrame(frame);
}
