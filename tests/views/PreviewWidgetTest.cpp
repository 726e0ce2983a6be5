#include "views/PreviewWidget.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPaintEvent>
#include <QTest>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <cstring>

namespace {

// A frame as a camera input makes it: the image's scan lines copied into a mapped frame.
QVideoFrame frameOf(const QImage& image)
{
    QVideoFrame frame(QVideoFrameFormat(image.size(), QVideoFrameFormat::pixelFormatFromImageFormat(image.format())));
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(frame.bits(0) + y * frame.bytesPerLine(0), image.constScanLine(y), image.bytesPerLine());
    frame.unmap();
    return frame;
}

// 4:3, left half red, right half blue.
QImage splitPicture(QImage::Format format)
{
    QImage image(160, 120, QImage::Format_ARGB32);
    image.fill(Qt::red);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 80; x < image.width(); ++x)
            image.setPixelColor(x, y, Qt::blue);
    return image.convertToFormat(format);
}

bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 30;
}

class PreviewWidgetTest : public ::testing::TestWithParam<QImage::Format> {};

TEST_P(PreviewWidgetTest, PaintsTheLatestFrameAspectFitBetweenBlackBars)
{
    QVideoSink sink;
    PreviewWidget preview(&sink);
    preview.resize(400, 225);

    const QImage blank = preview.grab().toImage();
    EXPECT_TRUE(near(blank.pixelColor(200, 112), Qt::black)) << "no frame yet: black";

    sink.setVideoFrame(frameOf(splitPicture(GetParam())));
    const QImage shot = preview.grab().toImage();

    // 160x120 fitted into 400x225 is 300x225 at x = 50.
    EXPECT_TRUE(near(shot.pixelColor(20, 112), Qt::black));
    EXPECT_TRUE(near(shot.pixelColor(380, 112), Qt::black));
    EXPECT_TRUE(near(shot.pixelColor(120, 112), Qt::red)) << shot.pixelColor(120, 112).name().toStdString();
    EXPECT_TRUE(near(shot.pixelColor(280, 112), Qt::blue)) << shot.pixelColor(280, 112).name().toStdString();
    EXPECT_EQ(preview.framesPainted(), 1);

    sink.setVideoFrame(QVideoFrame());
    EXPECT_TRUE(near(preview.grab().toImage().pixelColor(120, 112), Qt::black)) << "a removed input leaves no picture";
}

// RGB frames are drawn directly; a YUV frame (what real cameras send) goes through Qt's own
// conversion. Both must land the same way.
INSTANTIATE_TEST_SUITE_P(FrameFormats, PreviewWidgetTest,
                         ::testing::Values(QImage::Format_ARGB32, QImage::Format_RGB32, QImage::Format_RGBA8888),
                         [](const ::testing::TestParamInfo<QImage::Format>& info) {
                             return "QImageFormat" + std::to_string(int(info.param));
                         });

// A frame the camera's pipeline already scaled to fit the preview is drawn at its own size: the
// pipeline rounds where Qt truncates, and scaling a frame by one pixel would blur all of it and
// cost a scaling pass on the window's thread.
// Records the region each paint covers.
class RecordingPreview : public PreviewWidget {
public:
    using PreviewWidget::PreviewWidget;
    QList<QRegion> painted;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        painted.append(event->region());
        PreviewWidget::paintEvent(event);
    }
};

// From one frame to the next only the picture is painted again; the bars beside it are painted
// whenever the picture's place changes (another size), so they never show an old picture.
TEST(PreviewWidgetRepaint, OnlyThePictureIsPaintedAgainWhileItStaysInPlace)
{
    QVideoSink sink;
    RecordingPreview preview(&sink);
    preview.resize(400, 225);
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    const QRect whole = preview.rect();
    const QRect picture(50, 0, 300, 225); // a 4:3 frame fitted into 400x225

    auto paintOf = [&](const QImage& image) {
        preview.painted.clear();
        sink.setVideoFrame(frameOf(image));
        return preview.painted.isEmpty() ? QRegion() : preview.painted.last();
    };
    const QImage narrow = splitPicture(QImage::Format_RGB32);
    const QImage wide = QImage(160, 90, QImage::Format_RGB32);

    EXPECT_EQ(paintOf(narrow), QRegion(whole)) << "the first frame: bars and picture";
    EXPECT_EQ(paintOf(narrow), QRegion(picture)) << "the next frame in the same place: the picture only";
    EXPECT_EQ(paintOf(wide), QRegion(whole)) << "a frame filling the preview";
    EXPECT_EQ(paintOf(narrow), QRegion(whole)) << "back to a narrower picture: its bars are black again";
    const QImage shot = preview.grab().toImage();
    EXPECT_TRUE(near(shot.pixelColor(20, 112), Qt::black));
    EXPECT_TRUE(near(shot.pixelColor(380, 112), Qt::black));
}

TEST(PreviewWidgetPictureRect, AFrameAlreadyFittedKeepsItsOwnSize)
{
    const struct {
        QSize frame;
        qreal ratio;
        QRect expected;
    } cases[] = {
        {{400, 225}, 1, {0, 0, 400, 225}},
        {{300, 225}, 1, {50, 0, 300, 225}},
        {{399, 224}, 1, {0, 1, 399, 224}},   // Qt would fit it as 400x225
        {{800, 450}, 2, {0, 0, 400, 225}},   // device pixels at a ratio of 2
        {{1280, 720}, 1, {0, 0, 400, 225}},  // not yet scaled: Qt scales it down
        {{160, 120}, 1, {50, 0, 300, 225}},  // smaller: Qt scales it up
        {{400, 226}, 1, {1, 0, 398, 225}},   // a pixel too tall: fitted, not cut off
    };
    const QRect bounds(0, 0, 400, 225);
    for (const auto& c : cases)
        EXPECT_EQ(PreviewWidget::pictureRect(c.frame, bounds, c.ratio), c.expected)
            << c.frame.width() << "x" << c.frame.height() << " at " << c.ratio;
}

TEST(PreviewWidgetYuvTest, PaintsAYuvFrameThroughQtsConversion)
{
    QVideoSink sink;
    PreviewWidget preview(&sink);
    preview.resize(400, 225);
    // A mid-gray 4:2:0 frame: Y = 128, U = V = 128.
    QVideoFrame frame(QVideoFrameFormat(QSize(64, 48), QVideoFrameFormat::Format_YUV420P));
    ASSERT_TRUE(frame.map(QVideoFrame::WriteOnly));
    std::memset(frame.bits(0), 128, frame.mappedBytes(0));
    std::memset(frame.bits(1), 128, frame.mappedBytes(1));
    std::memset(frame.bits(2), 128, frame.mappedBytes(2));
    frame.unmap();

    sink.setVideoFrame(frame);
    const QColor centre = preview.grab().toImage().pixelColor(200, 112);

    EXPECT_GT(centre.red(), 90);
    EXPECT_LT(centre.red(), 170);
    EXPECT_TRUE(near(centre, QColor(centre.red(), centre.red(), centre.red()))) << centre.name().toStdString();
}

} // namespace
