#include "simulator/SyntheticPicture.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
// The scene is larger than the frame, so pan and tilt have room to move even at the widest view.
constexpr double kSceneMargin = 1.5;
constexpr int kFixedOne = 1024;

bool fontsAvailable()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}
} // namespace

void SyntheticPicture::buildScene(QSize frameSize)
{
    const QSize size(std::max(16, int(frameSize.width() * kSceneMargin)), std::max(16, int(frameSize.height() * kSceneMargin)));
    m_scene = QImage(size, QImage::Format_RGB32);
    m_scene.fill(QColor(52, 54, 60));
    m_sceneFrameSize = frameSize;

    QPainter p(&m_scene);
    const int w = size.width();
    const int h = size.height();

    // Colour bars at 75 %, the classic order.
    const QColor bars[] = {{191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
                           {191, 0, 191},   {191, 0, 0},   {0, 0, 191}};
    const int barTop = h / 8;
    const int barHeight = h * 9 / 20;
    for (int i = 0; i < 7; ++i)
        p.fillRect(QRect(w * i / 7, barTop, w * (i + 1) / 7 - w * i / 7, barHeight), bars[i]);

    // A grey ramp of eight steps: shows brightness, contrast and gamma.
    const int rampTop = barTop + barHeight;
    const int rampHeight = h / 10;
    for (int i = 0; i < 8; ++i) {
        const int v = i * 255 / 7;
        p.fillRect(QRect(w * i / 8, rampTop, w * (i + 1) / 8 - w * i / 8, rampHeight), QColor(v, v, v));
    }

    // Fine detail that blurs visibly out of focus: a checkerboard and a fan of lines.
    const int detailTop = rampTop + rampHeight + h / 40;
    const int cell = std::max(2, h / 60);
    for (int y = detailTop; y < detailTop + cell * 6 && y < h; y += cell)
        for (int x = w / 10; x < w * 4 / 10; x += cell)
            if (((x / cell) + (y / cell)) % 2 == 0)
                p.fillRect(QRect(x, y, cell, cell), Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(230, 230, 230), 1));
    const QPointF fanOrigin(w * 0.7, detailTop + cell * 6);
    for (int i = 0; i <= 24; ++i) {
        const double a = std::numbers::pi * (1.0 + i / 24.0);
        p.drawLine(fanOrigin, fanOrigin + QPointF(std::cos(a), std::sin(a)) * (cell * 6));
    }

    // Shapes to recognise position and scale by.
    p.setPen(QPen(Qt::white, std::max(2, h / 120)));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(w / 2.0, barTop + barHeight / 2.0), barHeight * 0.42, barHeight * 0.42);
    p.drawLine(QPointF(w / 2.0 - h / 20.0, barTop + barHeight / 2.0), QPointF(w / 2.0 + h / 20.0, barTop + barHeight / 2.0));
    p.drawLine(QPointF(w / 2.0, barTop + barHeight / 2.0 - h / 20.0), QPointF(w / 2.0, barTop + barHeight / 2.0 + h / 20.0));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 140, 0));
    QPainterPath triangle;
    triangle.moveTo(w * 0.08, barTop * 0.9);
    triangle.lineTo(w * 0.14, barTop * 0.1);
    triangle.lineTo(w * 0.20, barTop * 0.9);
    triangle.closeSubpath();
    p.drawPath(triangle);
    p.setBrush(QColor(40, 160, 255));
    p.drawRect(QRectF(w * 0.80, barTop * 0.15, barTop * 0.75, barTop * 0.75));
    p.setBrush(QColor(230, 40, 60));
    p.drawEllipse(QPointF(w * 0.88, h * 0.93), h * 0.045, h * 0.045);
}

void SyntheticPicture::buildTables(const SyntheticPictureSettings& s)
{
    // White balance as a pair of channel gains: warm lifts red and lowers blue.
    const double warmth = std::clamp(s.warmth, -1.0, 1.0);
    const double channelGain[3] = {1.0 + 0.35 * warmth, 1.0 + 0.05 * warmth, 1.0 - 0.35 * warmth};
    const double gamma = std::clamp(s.gamma, 0.1, 10.0);
    for (int c = 0; c < 3; ++c) {
        for (int x = 0; x < 256; ++x) {
            double v = x / 255.0 * s.level * channelGain[c];
            v = (v - 0.5) * s.contrast + 0.5 + s.brightness;
            v = std::pow(std::clamp(v, 0.0, 1.0), 1.0 / gamma);
            m_tables[c][x] = static_cast<uint8_t>(std::lround(v * 255.0));
        }
    }

    // Saturation and hue as one matrix: rotate the chroma around the grey axis, then scale it.
    const double sat = std::max(0.0, s.saturation);
    const double a = s.hueDegrees * std::numbers::pi / 180.0;
    const double cosA = std::cos(a), sinA = std::sin(a);
    // Rec. 709 luma weights; every row sums to 1, so grey stays grey at any angle.
    const double lr = 0.213, lg = 0.715, lb = 0.072;
    const double hue[9] = {
        lr + cosA * (1 - lr) - sinA * lr, lg - cosA * lg - sinA * lg,       lb - cosA * lb + sinA * (1 - lb),
        lr - cosA * lr + sinA * 0.143,    lg + cosA * (1 - lg) + sinA * 0.140, lb - cosA * lb - sinA * 0.283,
        lr - cosA * lr - sinA * (1 - lr), lg - cosA * lg + sinA * lg,       lb + cosA * (1 - lb) + sinA * lb,
    };
    const double luma[3] = {lr, lg, lb};
    m_identityMatrix = true;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const double m = luma[c] + sat * (hue[r * 3 + c] - luma[c]);
            m_matrix[r * 3 + c] = static_cast<int>(std::lround(m * kFixedOne));
            if (m_matrix[r * 3 + c] != (r == c ? kFixedOne : 0))
                m_identityMatrix = false;
        }
    }
}

void SyntheticPicture::applyColour(QImage& image) const
{
    const auto& tr = m_tables[0];
    const auto& tg = m_tables[1];
    const auto& tb = m_tables[2];
    const int* m = m_matrix.data();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = line[x];
            int r = qRed(px), g = qGreen(px), b = qBlue(px);
            if (!m_identityMatrix) {
                const int nr = (m[0] * r + m[1] * g + m[2] * b) >> 10;
                const int ng = (m[3] * r + m[4] * g + m[5] * b) >> 10;
                const int nb = (m[6] * r + m[7] * g + m[8] * b) >> 10;
                r = std::clamp(nr, 0, 255);
                g = std::clamp(ng, 0, 255);
                b = std::clamp(nb, 0, 255);
            }
            line[x] = qRgb(tr[r], tg[g], tb[b]);
        }
    }
}

QImage SyntheticPicture::render(QSize size, int64_t frameNumber, const SyntheticPictureSettings& s)
{
    if (size.isEmpty())
        return {};
    if (m_scene.isNull() || m_sceneFrameSize != size)
        buildScene(size);
    buildTables(s);

    // The part of the scene the lens sees: zoom narrows it, pan and tilt move it.
    const double zoom = std::max(1.0, s.zoom);
    const QSizeF view(m_scene.width() / kSceneMargin / zoom, m_scene.height() / kSceneMargin / zoom);
    const double slackX = (m_scene.width() - view.width()) / 2.0;
    const double slackY = (m_scene.height() - view.height()) / 2.0;
    const QPointF centre(m_scene.width() / 2.0 + std::clamp(s.panX, -1.0, 1.0) * slackX,
                         m_scene.height() / 2.0 - std::clamp(s.panY, -1.0, 1.0) * slackY);
    const QRectF source(centre.x() - view.width() / 2.0, centre.y() - view.height() / 2.0, view.width(), view.height());

    QImage frame(size, QImage::Format_RGB32);
    {
        QPainter p(&frame);
        p.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), m_scene, source);

        // The moving ball: proves the picture is live. It lives in the scene, so zoom and pan
        // move it too.
        const double phase = static_cast<double>(frameNumber % 240) / 240.0 * 2.0 * std::numbers::pi;
        const QPointF ballScene(m_scene.width() * (0.5 + 0.35 * std::sin(phase)), m_scene.height() * 0.86);
        const double scale = size.width() / view.width();
        const QPointF ball((ballScene.x() - source.x()) * scale, (ballScene.y() - source.y()) * scale);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(250, 250, 250));
        p.drawEllipse(ball, m_scene.height() * 0.04 * scale, m_scene.height() * 0.04 * scale);
    }

    if (s.blur > 0.01) {
        const double factor = 1.0 + std::min(1.0, s.blur) * 7.0;
        const QSize small(std::max(1, int(size.width() / factor)), std::max(1, int(size.height() / factor)));
        frame = frame.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_RGB32);
    }

    if (!s.label.isEmpty() && fontsAvailable()) {
        QPainter p(&frame);
        QFont font = p.font();
        font.setPixelSize(std::max(10, size.height() / 18));
        font.setBold(true);
        p.setFont(font);
        const QRect box(size.height() / 30, size.height() / 30, size.width(), size.height() / 12);
        p.setPen(QColor(10, 10, 10));
        p.drawText(box.translated(2, 2), Qt::AlignLeft | Qt::AlignTop, s.label);
        p.setPen(QColor(245, 245, 245));
        p.drawText(box, Qt::AlignLeft | Qt::AlignTop, s.label);
    }

    applyColour(frame);
    return frame;
}
