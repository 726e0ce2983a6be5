#include "views/PreviewWidget.h"

#include <QPaintEvent>
#include <QPainter>
#include <QVideoFrameFormat>
#include <QVideoSink>

PreviewWidget::PreviewWidget(QVideoSink* sink, QWidget* parent) : QWidget(parent), m_sink(sink)
{
    // Every pixel is painted below; Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (m_sink) {
        connect(m_sink, &QVideoSink::videoFrameChanged, this, &PreviewWidget::takeFrame);
        m_frame = m_sink->videoFrame();
    }
}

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
    update();
}

bool PreviewWidget::paintRgbFrame(QPainter& painter, const QRect& target)
{
    // QVideoFrame::paint converts every frame through a GPU context when the platform offers
    // GL, which on a software renderer costs several times the raster path. A frame that is
    // already RGB needs no conversion: draw its pixels directly.
    const QImage::Format format = QVideoFrameFormat::imageFormatFromPixelFormat(m_frame.pixelFormat());
    if (format == QImage::Format_Invalid || !m_frame.map(QVideoFrame::ReadOnly))
        return false;
    const QImage image(m_frame.bits(0), m_frame.width(), m_frame.height(), m_frame.bytesPerLine(0), format);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    m_frame.unmap();
    return true;
}

void PreviewWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect picture = m_frame.isValid() ? pictureRect(m_frame.size(), rect()) : QRect();
    if (picture.isEmpty()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    // Only the bars beside the picture need black; the picture covers the rest.
    QRegion bars(rect());
    bars -= picture;
    for (const QRect& bar : bars)
        painter.fillRect(bar, Qt::black);
    if (!paintRgbFrame(painter, picture)) {
        QVideoFrame::PaintOptions options;
        options.aspectRatioMode = Qt::IgnoreAspectRatio; // the rectangle already keeps it
        m_frame.paint(&painter, picture, options);
    }
    ++m_framesPainted;
}
