#include "views/PreviewWidget.h"

#include "views/X11FrameUploader.h"

#include <QPaintEvent>
#include <QPainter>
#include <QVideoFrameFormat>
#include <QVideoSink>
#include <QWindow>

#include <cmath>

PreviewWidget::PreviewWidget(QVideoSink* sink, QWidget* parent) : QWidget(parent), m_sink(sink)
{
    setObjectName(QStringLiteral("previewPicture"));
    // Every pixel is painted below; Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (m_sink) {
        connect(m_sink, &QVideoSink::videoFrameChanged, this, &PreviewWidget::takeFrame);
        m_frame = m_sink->videoFrame();
    }
}

PreviewWidget::~PreviewWidget() = default;

QRect PreviewWidget::pictureRect(const QSize& frameSize, const QRect& bounds)
{
    if (frameSize.isEmpty() || bounds.isEmpty())
        return {};
    const QSize fitted = frameSize.scaled(bounds.size(), Qt::KeepAspectRatio);
    QRect rect(QPoint(0, 0), fitted);
    rect.moveCenter(bounds.center());
    return rect;
}

void PreviewWidget::takeFrame(const QVideoFrame& frame)
{
    m_frame = frame;
    // Painted at once: frames come from the camera's thread at most one at a time, each already
    // carried over by an event of its own; a posted update would wake the event loop once more
    // for every frame (a fifth fewer system calls per frame, measured).
    // Only the picture changes from one frame to the next: the black bars beside it stay as
    // they were painted, and neither they nor their upload to the display are done again.
    const QRect picture = m_frame.isValid() ? pictureRect(m_frame.size(), rect(), devicePixelRatio()) : QRect();
    if (!picture.isEmpty() && picture == m_paintedPicture) {
        if (putOnDisplay(picture))
            return;
        repaint(picture);
    } else {
        repaint();
    }
}

bool PreviewWidget::putOnDisplay(const QRect& picture)
{
    // On X11 a frame already at the picture's size in device pixels goes straight into the
    // window (see X11FrameUploader): the bars, a changed place and every other case are painted.
    // Only while the whole picture is this widget's to show: nothing of the window lies over it.
    QWidget* top = window();
    QWindow* handle = top->windowHandle();
    const qreal ratio = devicePixelRatio();
    if (!m_putOnDisplay || !handle || !handle->isExposed() || ratio != std::floor(ratio) || !m_frame.isValid()
        || m_frame.pixelFormat() != QVideoFrameFormat::Format_BGRX8888 || QSizeF(m_frame.size()) != QSizeF(picture.size()) * ratio
        || !(QRegion(picture) - visibleRegion()).isEmpty())
        return false;
    if (m_uploader && m_uploader->window() != top->winId()) {
        // The window was made again.
        m_uploader.reset();
        m_uploaderTried = false;
    }
    if (!m_uploaderTried) {
        m_uploaderTried = true;
        m_uploader = X11FrameUploader::create(this);
    }
    if (!m_uploader || !m_frame.map(QVideoFrame::ReadOnly))
        return false;
    const QPoint topLeft = mapTo(top, picture.topLeft()) * int(ratio);
    const bool put = m_uploader->put(m_frame.bits(0), m_frame.bytesPerLine(0), m_frame.size(), topLeft);
    m_frame.unmap();
    if (put) {
        ++m_framesPainted;
        ++m_framesPutOnDisplay;
    }
    return put;
}

bool PreviewWidget::paintRgbFrame(QPainter& painter, const QRect& target)
{
    // QVideoFrame::paint converts every frame through a GPU context when the platform offers
    // GL, which on a software renderer costs several times the raster path. A frame that is
    // already RGB needs no conversion: draw its pixels directly.
    const QImage::Format format = QVideoFrameFormat::imageFormatFromPixelFormat(m_frame.pixelFormat());
    if (format == QImage::Format_Invalid || !m_frame.map(QVideoFrame::ReadOnly))
        return false;
    QImage image(m_frame.bits(0), m_frame.width(), m_frame.height(), m_frame.bytesPerLine(0), format);
    const qreal ratio = devicePixelRatio();
    if (QSizeF(image.size()) == QSizeF(target.size()) * ratio) {
        // Already the picture's size in device pixels (scaled by the camera's pipeline): a plain
        // copy into the window.
        image.setDevicePixelRatio(ratio);
        painter.drawImage(target.topLeft(), image);
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image);
    }
    m_frame.unmap();
    return true;
}

QRect PreviewWidget::pictureRect(const QSize& frameSize, const QRect& bounds, qreal devicePixelRatio)
{
    QRect fitted = pictureRect(frameSize, bounds);
    // A frame already scaled to fit these pixels (by the camera's pipeline, which rounds where
    // Qt truncates) may differ from the fitted size by a pixel: show it at its own size rather
    // than scale it by that pixel.
    const QSize own = (QSizeF(frameSize) / devicePixelRatio).toSize();
    const QSize difference = fitted.size() - own;
    if (!fitted.isEmpty() && std::abs(difference.width()) <= 1 && std::abs(difference.height()) <= 1
        && own.width() <= bounds.width() && own.height() <= bounds.height()) {
        const QPoint centre = fitted.center();
        fitted.setSize(own);
        fitted.moveCenter(centre);
    }
    return fitted;
}

void PreviewWidget::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect picture = m_frame.isValid() ? pictureRect(m_frame.size(), rect(), devicePixelRatio()) : QRect();
    m_paintedPicture = picture;
    if (picture.isEmpty()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    // Only the bars beside the picture need black, where this paint reaches them; the picture
    // covers the rest.
    const QRegion bars = event->region() - picture;
    for (const QRect& bar : bars)
        painter.fillRect(bar, Qt::black);
    if (!paintRgbFrame(painter, picture)) {
        QVideoFrame::PaintOptions options;
        options.aspectRatioMode = Qt::IgnoreAspectRatio; // the rectangle already keeps it
        m_frame.paint(&painter, picture, options);
    }
    ++m_framesPainted;
}
