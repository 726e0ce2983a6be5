#include "simulator/SimulatedVideoInput.h"

#include "platform/capture/GstPreviewPipeline.h"
#include "simulator/SimulatedCamera.h"
#include "simulator/SimulatedDeviceHandle.h"

#include <QBuffer>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <algorithm>
#include <cstring>

SimulatedVideoInput::SimulatedVideoInput(std::weak_ptr<SimulatedCamera> camera, QSize frameSize)
    : m_camera(std::move(camera)), m_frameSize(frameSize), m_timer(std::make_unique<QTimer>())
{
    if (auto c = m_camera.lock())
        m_format = c->streamFormat();
    m_timer->setInterval(kFrameIntervalMs);
    m_timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] { deliverFrame(); });
}

SimulatedVideoInput::~SimulatedVideoInput()
{
    stop();
}

QByteArray SimulatedVideoInput::sourceDescription() const
{
    // A live source that keeps at most two frames and drops the oldest: a camera does not wait
    // for a slow preview either.
    const QByteArray caps = m_format == SimulatedStreamFormat::Yuyv ? QByteArrayLiteral("video/x-raw,format=YUY2")
                                                                      : QByteArrayLiteral("image/jpeg");
    return "appsrc is-live=true do-timestamp=true format=time max-buffers=2 leaky-type=downstream caps=\"" + caps
        + ",width=" + QByteArray::number(m_frameSize.width()) + ",height=" + QByteArray::number(m_frameSize.height())
        + ",framerate=30/1\"";
}

bool SimulatedVideoInput::start(QVideoSink* sink)
{
    auto camera = m_camera.lock();
    if (!sink || !camera || camera->stallsAllRequests())
        return false;
    if (m_format != SimulatedStreamFormat::Rgb) {
        m_pipeline = std::make_unique<GstPreviewPipeline>(sourceDescription());
        m_pipeline->setFrameBounds(m_frameBounds);
        if (!m_pipeline->start(sink, {}, [this](const QString&) {
                stop();
                reportFailure(VideoInputStatus::Failed);
            })) {
            m_pipeline.reset();
            return false;
        }
    }
    m_sink = sink;
    m_timer->start();
    return true;
}

void SimulatedVideoInput::stop()
{
    m_timer->stop();
    m_sink.clear();
    if (m_pipeline)
        m_pipeline->stop();
}

QByteArray SimulatedVideoInput::encode(const QImage& image, SimulatedStreamFormat format)
{
    if (format == SimulatedStreamFormat::Mjpeg) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 85);
        return jpeg;
    }
    // YUYV: Y0 U Y1 V for each pair of pixels, the chroma of the pair averaged.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const int width = rgb.width() & ~1;
    QByteArray yuyv(qsizetype(width) * rgb.height() * 2, Qt::Uninitialized);
    auto* out = reinterpret_cast<uchar*>(yuyv.data());
    auto luma = [](int r, int g, int b) { return uchar(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16); };
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < width; x += 2) {
            const QRgb a = line[x], b = line[x + 1];
            const int r = (qRed(a) + qRed(b)) / 2, g = (qGreen(a) + qGreen(b)) / 2, bl = (qBlue(a) + qBlue(b)) / 2;
            *out++ = luma(qRed(a), qGreen(a), qBlue(a));
            *out++ = uchar(((-38 * r - 74 * g + 112 * bl + 128) >> 8) + 128);
            *out++ = luma(qRed(b), qGreen(b), qBlue(b));
            *out++ = uchar(((112 * r - 94 * g - 18 * bl + 128) >> 8) + 128);
        }
    }
    return yuyv;
}

void SimulatedVideoInput::setFrameBounds(const QSize& bounds)
{
    // Frames the camera sends encoded are scaled by the pipeline, as a real camera's are; an RGB
    // camera's frames are drawn at the camera's size and scaled by the window.
    m_frameBounds = bounds;
    if (m_pipeline)
        m_pipeline->setFrameBounds(bounds);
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
    if (m_pipeline) {
        m_pipeline->push(encode(image, m_format));
        return;
    }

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

namespace {
std::unique_ptr<VideoInput> makeSimulatedVideoInput(std::weak_ptr<SimulatedCamera> camera)
{
    const auto alive = camera.lock();
    if (!alive)
        return nullptr;
    return std::make_unique<SimulatedVideoInput>(std::move(camera), alive->streamSize());
}

bool installVideoInputs()
{
    SimulatedDeviceHandle::setVideoInputMaker(&makeSimulatedVideoInput);
    return true;
}
} // namespace

// Simulated cameras feed the preview in every program that links this library. Its link options
// name this symbol (src/CMakeLists.txt), so that the linker keeps this file even where nothing
// else refers to it.
extern "C" const bool corvane_simulated_video_inputs = installVideoInputs();
