#pragma once

#include <QPointer>
#include <QVideoFrame>
#include <QWidget>

#include <memory>

class QVideoSink;
class X11FrameUploader;

// Paints the latest frame of a video sink, keeping the picture's aspect ratio and fitting it
// inside the widget; the rest is black. A plain widget rather than QVideoWidget: it draws
// through the widget's own backing store, so it works without GL and can be grabbed.
// On X11, a frame that lands where the last one did and already has the picture's size in
// device pixels is put straight into the window instead (X11FrameUploader): the frames of a
// running camera then cost the window's thread a copy and one request each, not a repaint.
class PreviewWidget : public QWidget {
    Q_OBJECT
public:
    explicit PreviewWidget(QVideoSink* sink, QWidget* parent = nullptr);
    ~PreviewWidget() override;

    QSize sizeHint() const override { return {400, 225}; }

    // Where a frame of this size lands inside `bounds` (aspect fit, centred).
    static QRect pictureRect(const QSize& frameSize, const QRect& bounds);
    // The same for a frame of `frameSize` device pixels painted at `devicePixelRatio`; a frame
    // that is already the fitted size to within a pixel keeps its own size (it is not scaled).
    static QRect pictureRect(const QSize& frameSize, const QRect& bounds, qreal devicePixelRatio);
    bool hasPicture() const { return m_frame.isValid(); }
    // Frames painted so far (tests and the frame-rate measurement).
    qint64 framesPainted() const { return m_framesPainted; }
    // Of those, the frames put straight into the X window rather than painted by the widget.
    qint64 framesPutOnDisplay() const { return m_framesPutOnDisplay; }
    // Off: every frame is painted by the widget, as where the window cannot take frames directly
    // (the preview's CPU measurement compares both ways).
    void setPutOnDisplay(bool on) { m_putOnDisplay = on; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void takeFrame(const QVideoFrame& frame);
    bool paintRgbFrame(QPainter& painter, const QRect& target);
    bool putOnDisplay(const QRect& picture);

    QPointer<QVideoSink> m_sink;
    QVideoFrame m_frame;
    QRect m_paintedPicture; // where the last paint put the picture (the rest is black)
    qint64 m_framesPainted = 0;
    qint64 m_framesPutOnDisplay = 0;
    std::unique_ptr<X11FrameUploader> m_uploader;
    bool m_uploaderTried = false;
    bool m_putOnDisplay = true;
};
