#include "SimulatorTestSupport.h"

#include "simulator/SimulatedCameraModel.h"
#include "simulator/SimulatedVideoInput.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QVideoFrame>
#include <QVideoSink>

#include <array>

namespace {

constexpr const char* kBasicModel = "basic-webcam.json";

std::shared_ptr<SimulatedCamera> cameraStreaming(const char* format, int width, int height)
{
    QJsonObject model = modelObject(kBasicModel);
    model.insert(QStringLiteral("streamFormat"), QLatin1String(format));
    model.insert(QStringLiteral("streamSize"), QJsonArray{width, height});
    auto camera = SimulatedCamera::fromJson(QJsonDocument(model).toJson());
    if (!camera) {
        ADD_FAILURE() << camera.error().toStdString();
        return nullptr;
    }
    return camera.value();
}

// YUYV bytes of a pair of equal pixels, BT.601 limited range (the values a camera sends).
TEST(SimulatedStreamFormat, YuyvEncodesEachPixelPairAsACameraSendsIt)
{
    const struct {
        QRgb colour;
        int y, u, v;
    } cases[] = {
        {qRgb(0, 0, 0), 16, 128, 128},     {qRgb(255, 255, 255), 235, 128, 128},
        {qRgb(255, 0, 0), 82, 90, 240},    {qRgb(0, 255, 0), 145, 54, 34},
        {qRgb(0, 0, 255), 41, 240, 110},
    };
    for (const auto& c : cases) {
        QImage image(4, 2, QImage::Format_RGB32);
        image.fill(c.colour);
        const QByteArray yuyv = SimulatedVideoInput::encode(image, SimulatedStreamFormat::Yuyv);
        ASSERT_EQ(yuyv.size(), 4 * 2 * 2);
        const auto* b = reinterpret_cast<const uchar*>(yuyv.constData());
        EXPECT_NEAR(b[0], c.y, 1) << std::hex << c.colour;
        EXPECT_NEAR(b[1], c.u, 1) << std::hex << c.colour;
        EXPECT_NEAR(b[2], c.y, 1) << std::hex << c.colour;
        EXPECT_NEAR(b[3], c.v, 1) << std::hex << c.colour;
    }
}

TEST(SimulatedStreamFormat, TheModelsFormatAndSizeAreCheckedWhenLoaded)
{
    const struct {
        QJsonValue format, size;
        bool accepted;
    } cases[] = {
        {QStringLiteral("yuyv"), QJsonArray{1280, 720}, true},
        {QStringLiteral("mjpeg"), QJsonValue::Undefined, true},
        {QStringLiteral("h264"), QJsonValue::Undefined, false},
        {QJsonValue::Undefined, QJsonArray{641, 480}, false}, // YUYV needs an even width
        {QJsonValue::Undefined, QJsonArray{640}, false},
        {QJsonValue::Undefined, QJsonArray{0, 480}, false},
    };
    for (const auto& c : cases) {
        QJsonObject model = modelObject(kBasicModel);
        if (!c.format.isUndefined())
            model.insert(QStringLiteral("streamFormat"), c.format);
        if (!c.size.isUndefined())
            model.insert(QStringLiteral("streamSize"), c.size);
        const auto parsed = SimulatedCameraModel::parse(QJsonDocument(model).toJson());
        EXPECT_EQ(bool(parsed), c.accepted) << qPrintable(QString::fromUtf8(QJsonDocument(model).toJson(QJsonDocument::Compact)).right(80));
    }
}

class SimulatedStreamFormatPipelineTest : public ::testing::TestWithParam<const char*> {};

// A YUYV or MJPEG camera's frames go through the preview's decoding and conversion and reach the
// sink as the camera's picture, in RGB, at the model's size.
TEST_P(SimulatedStreamFormatPipelineTest, FramesArriveDecodedAndConvertedAtTheModelsSize)
{
    auto camera = cameraStreaming(GetParam(), 320, 240);
    ASSERT_TRUE(camera);
    auto input = camera->platformDevice().handle->createVideoInput();
    ASSERT_TRUE(input);
    QVideoSink sink;
    QSignalSpy frames(&sink, &QVideoSink::videoFrameChanged);
    ASSERT_TRUE(input->start(&sink));
    ASSERT_TRUE(frames.wait(20000)) << "no frame came through the pipeline";

    QVideoFrame frame = sink.videoFrame();
    ASSERT_TRUE(frame.isValid());
    EXPECT_EQ(frame.size(), QSize(320, 240));
    EXPECT_EQ(frame.pixelFormat(), QVideoFrameFormat::Format_BGRX8888);
    ASSERT_TRUE(frame.map(QVideoFrame::ReadOnly));
    const QImage got(frame.bits(0), frame.width(), frame.height(), frame.bytesPerLine(0), QImage::Format_RGB32);
    // The picture moves from frame to frame; its overall colour does not. Compare the mean of a
    // grid of points with the rendered picture's.
    const QImage rendered = camera->renderFrame(QSize(320, 240), 0);
    auto mean = [](const QImage& image) {
        long r = 0, g = 0, b = 0, n = 0;
        for (int y = 10; y < image.height(); y += 20) {
            for (int x = 10; x < image.width(); x += 20) {
                const QRgb p = image.pixel(x, y);
                r += qRed(p), g += qGreen(p), b += qBlue(p), ++n;
            }
        }
        return std::array<long, 3>{r / n, g / n, b / n};
    };
    const auto expected = mean(rendered);
    const auto seen = mean(got);
    frame.unmap();
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(seen[i], expected[i], 24) << "channel " << i;

    input->stop();
    EXPECT_FALSE(input->isActive());
}

INSTANTIATE_TEST_SUITE_P(Formats, SimulatedStreamFormatPipelineTest, ::testing::Values("yuyv", "mjpeg"));

QSize nextFrameSize(QVideoSink& sink)
{
    QSignalSpy frames(&sink, &QVideoSink::videoFrameChanged);
    if (!frames.wait(20000))
        return {};
    return sink.videoFrame().size();
}

// Given the preview's size, the pipeline delivers frames already scaled to fit it, keeping the
// picture's aspect ratio and never scaling up; a new size applies while the camera streams.
TEST(SimulatedStreamFormatPipelineScaling, FramesArriveScaledToFitThePreview)
{
    const struct {
        const char* format;
        QSize stream, bounds, expected;
    } cases[] = {
        {"yuyv", {1280, 720}, {400, 225}, {400, 225}},
        {"mjpeg", {1280, 720}, {400, 225}, {400, 225}},
        {"yuyv", {640, 480}, {400, 225}, {300, 225}}, // 4:3 into 16:9: as tall as the preview
        {"yuyv", {1280, 720}, {400, 300}, {400, 225}}, // 16:9 into 4:3: as wide as the preview
        {"mjpeg", {320, 240}, {800, 600}, {320, 240}}, // smaller than the preview: as it is
        {"yuyv", {640, 480}, {}, {640, 480}},          // size unknown: as the camera sends it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.stream.width() << "x" << c.stream.height() << " into "
                                        << c.bounds.width() << "x" << c.bounds.height());
        auto camera = cameraStreaming(c.format, c.stream.width(), c.stream.height());
        ASSERT_TRUE(camera);
        auto input = camera->platformDevice().handle->createVideoInput();
        ASSERT_TRUE(input);
        input->setFrameBounds(c.bounds);
        QVideoSink sink;
        ASSERT_TRUE(input->start(&sink));
        EXPECT_EQ(nextFrameSize(sink), c.expected);
        input->stop();
    }
}

TEST(SimulatedStreamFormatPipelineScaling, ANewPreviewSizeAppliesWhileStreaming)
{
    auto camera = cameraStreaming("yuyv", 1280, 720);
    ASSERT_TRUE(camera);
    auto input = camera->platformDevice().handle->createVideoInput();
    ASSERT_TRUE(input);
    input->setFrameBounds(QSize(400, 225));
    QVideoSink sink;
    ASSERT_TRUE(input->start(&sink));
    ASSERT_EQ(nextFrameSize(sink), QSize(400, 225));

    const QSize sizes[] = {{640, 360}, {}, {200, 200}};
    const QSize expected[] = {{640, 360}, {1280, 720}, {200, 113}};
    for (size_t i = 0; i < std::size(sizes); ++i) {
        input->setFrameBounds(sizes[i]);
        // Frames already on their way may still have the old size; the new one follows.
        QSize seen;
        for (int frame = 0; frame < 30 && seen != expected[i]; ++frame)
            seen = nextFrameSize(sink);
        EXPECT_EQ(seen, expected[i]) << "bounds " << sizes[i].width() << "x" << sizes[i].height();
    }
    EXPECT_TRUE(input->isActive()) << "the stream went on through every change";
    input->stop();
}

} // namespace
