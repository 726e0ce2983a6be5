/*
 * Checks that the simulated camera's synthetic picture is the same for a given frame index,
 * changes over time, and responds to control values. It does this by comparing whole-image
 * statistics and pixel counts before and after a change. It also checks that SimulatedVideoInput
 * delivers rendered frames to a QVideoSink, stops when the camera stalls, the sink is destroyed or
 * the camera is released, and can start again after stop.
 */
#include "SimulatorTestSupport.h"

#include "platform/capture/VideoInput.h"
#include "simulator/SimulatedControl.h"
#include "simulator/SimulatedVideoInput.h"

#include <QSignalSpy>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>

#include <cmath>
#include <functional>

namespace {

// Every render in these tests uses this 16:9 size unless a test names another.
const QSize kSize(320, 180);

// Per-pixel means over one whole image, compared between a render before a change and one after
// it.
struct Stats {
    double luma = 0;
    double red = 0;
    double blue = 0;
    double chroma = 0; // mean of max - min channel
    double detail = 0; // mean difference of neighbouring pixels
};

// Reads each scan line as QRgb, so it needs a 32-bit image such as renderFrame returns. Luma uses
// BT.601 weights. Detail sums the grey difference of each pixel from its left neighbour but
// divides by all pixels: a 2x1 image of black then white gives a detail of 255/2.
Stats statsOf(const QImage& image)
{
    Stats s;
    const int n = image.width() * image.height();
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int r = qRed(line[x]), g = qGreen(line[x]), b = qBlue(line[x]);
            s.luma += 0.299 * r + 0.587 * g + 0.114 * b;
            s.red += r;
            s.blue += b;
            // A grey pixel adds 0 and pure red adds 255, so a fully desaturated image has a chroma
            // near 0.
            s.chroma += std::max({r, g, b}) - std::min({r, g, b});
            if (x > 0)
                s.detail += std::abs(qGray(line[x]) - qGray(line[x - 1]));
        }
    }
    s.luma /= n;
    s.red /= n;
    s.blue /= n;
    s.chroma /= n;
    s.detail /= n;
    return s;
}

// Iterates over a's dimensions only, so both images must have the same size.
int differingPixels(const QImage& a, const QImage& b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

// The same frame index must give an identical image, frames 10 and 40 must differ in more than 100
// pixels, and a zero size yields a null image.
TEST(SyntheticPicture, IsDeterministicAndAnimated)
{
    auto camera = loadModel(kHdModel);
    ASSERT_TRUE(camera);
    const QImage a = camera->renderFrame(kSize, 10);
    EXPECT_EQ(a.size(), kSize);
    EXPECT_EQ(a, camera->renderFrame(kSize, 10));
    EXPECT_GT(differingPixels(a, camera->renderFrame(kSize, 40)), 100) << "the moving ball moves";
    EXPECT_GT(statsOf(a).chroma, 20) << "a colourful scene, not a blank frame";
    EXPECT_TRUE(camera->renderFrame(QSize(0, 0), 0).isNull());
}

// One control scenario: change is applied between two renders of frame 0, and expectation judges
// the two images' statistics.
struct PictureCase {
    const char* description;
    const char* model;
    std::function<void(SimulatedCamera&)> change;
    std::function<bool(const Stats& before, const Stats& after)> expectation;
};

class PictureFollowsControlTest : public ::testing::TestWithParam<PictureCase> {};

// Both renders use frame 0, so only the change can alter the picture. At least a quarter of the
// pixels must differ, which is 320*180/4 = 14400.
TEST_P(PictureFollowsControlTest, Changes)
{
    const auto& c = GetParam();
    auto camera = loadModel(c.model);
    ASSERT_TRUE(camera);
    const QImage before = camera->renderFrame(kSize, 0);
    c.change(*camera);
    const QImage after = camera->renderFrame(kSize, 0);
    EXPECT_GT(differingPixels(before, after), kSize.width() * kSize.height() / 4);
    EXPECT_TRUE(c.expectation(statsOf(before), statsOf(after)));
}

// Each entry sets values through setCurrentValue(unit, selector, value). The pan and tilt cases'
// expectations always pass, so only the test's quarter-of-pixels check applies to them.
const PictureCase kPictureCases[] = {
    {"brighter", kHdModel, [](SimulatedCamera& c) { c.setCurrentValue(2, 0x02, 230); },
     [](const Stats& b, const Stats& a) { return a.luma > b.luma + 20; }},
    {"signed brightness darker", kBasicModel, [](SimulatedCamera& c) { c.setCurrentValue(3, 0x02, -64); },
     [](const Stats& b, const Stats& a) { return a.luma < b.luma - 20; }},
    {"less contrast", kHdModel, [](SimulatedCamera& c) { c.setCurrentValue(2, 0x03, 0); },
     [](const Stats& b, const Stats& a) { return a.detail < b.detail * 0.7; }},
    {"no saturation", kHdModel, [](SimulatedCamera& c) { c.setCurrentValue(2, 0x07, 0); },
     [](const Stats&, const Stats& a) { return a.chroma < 2; }},
    {"warm white balance", kHdModel,
     [](SimulatedCamera& c) {
         // AutomaticModesHideManualValues shows that setting 0x0A alone leaves the picture
         // unchanged, so this value is set first.
         c.setCurrentValue(2, 0x0B, 0);
         c.setCurrentValue(2, 0x0A, 6500);
     },
     [](const Stats& b, const Stats& a) { return a.red - a.blue > b.red - b.blue + 20; }},
    {"more gain", kPtzModel, [](SimulatedCamera& c) { c.setCurrentValue(3, 0x04, 100); },
     [](const Stats& b, const Stats& a) { return a.luma > b.luma + 15; }},
    {"shorter manual exposure", kHdModel,
     [](SimulatedCamera& c) {
         c.setCurrentValue(1, 0x02, 1);
         c.setCurrentValue(1, 0x04, 20);
     },
     [](const Stats& b, const Stats& a) { return a.luma < b.luma - 15; }},
    {"zoomed in", kHdModel, [](SimulatedCamera& c) { c.setCurrentValue(1, 0x0B, 500); },
     [](const Stats& b, const Stats& a) { return std::abs(a.luma - b.luma) + std::abs(a.detail - b.detail) > 1; }},
    {"panned right", kPtzModel, [](SimulatedCamera& c) { c.setCurrentValue(1, 0x0D, SimulatedControl::panTiltPayload(612000, 0)); },
     [](const Stats&, const Stats&) { return true; }},
    {"tilted up", kHdModel, [](SimulatedCamera& c) { c.setCurrentValue(1, 0x0D, SimulatedControl::panTiltPayload(0, 36000)); },
     [](const Stats&, const Stats&) { return true; }},
    {"out of focus", kHdModel,
     [](SimulatedCamera& c) {
         // As with white balance, the manual value on the next line shows only after this value is
         // set to 0.
         c.setCurrentValue(1, 0x08, 0);
         c.setCurrentValue(1, 0x06, 250);
     },
     [](const Stats& b, const Stats& a) { return a.detail < b.detail * 0.8; }},
};

// Keeps only the alphanumeric characters of the description, since test names must not contain
// spaces. For example, "signed brightness darker" becomes "signedbrightnessdarker".
INSTANTIATE_TEST_SUITE_P(Cases, PictureFollowsControlTest, ::testing::ValuesIn(kPictureCases), [](const auto& info) {
    std::string name;
    for (char c : std::string(info.param.description))
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
    return name;
});

// Under their automatic modes, the manual white balance and focus values do not show.
TEST(SyntheticPicture, AutomaticModesHideManualValues)
{
    auto camera = loadModel(kHdModel);
    ASSERT_TRUE(camera);
    // Rendered before any change, at the same frame index as the comparison.
    const QImage reference = camera->renderFrame(kSize, 0);
    camera->setCurrentValue(2, 0x0A, 6500);
    camera->setCurrentValue(1, 0x06, 250);
    EXPECT_EQ(camera->renderFrame(kSize, 0), reference);
}

TEST(SyntheticPicture, PanMovesTheSceneSideways)
{
    auto camera = loadModel(kPtzModel);
    ASSERT_TRUE(camera);
    const QImage centre = camera->renderFrame(kSize, 0);
    camera->setCurrentValue(1, 0x0D, SimulatedControl::panTiltPayload(306000, 0));
    const QImage panned = camera->renderFrame(kSize, 0);
    // Panning right brings what was right of the centre towards the middle: some horizontal
    // shift of the middle row matches the panned picture far better than no shift does.
    const int y = kSize.height() / 3;
    // Mean absolute grey difference between panned pixel x and centre pixel x+shift along row 60.
    // It divides by the overlap width - shift, so larger shifts are not favoured merely for
    // summing fewer terms.
    const auto rowDistance = [&](int shift) {
        long sum = 0;
        for (int x = 0; x + shift < kSize.width(); ++x)
            sum += std::abs(qGray(panned.pixel(x, y)) - qGray(centre.pixel(x + shift, y)));
        return double(sum) / (kSize.width() - shift);
    };
    double best = rowDistance(0);
    int bestShift = 0;
    // Tries shifts 1 to 159; the panned row must match best at a shift of more than 10 pixels.
    for (int shift = 1; shift < kSize.width() / 2; ++shift) {
        if (rowDistance(shift) < best) {
            best = rowDistance(shift);
            bestShift = shift;
        }
    }
    EXPECT_GT(bestShift, 10);
}

TEST(SimulatedVideoInput, DeliversFramesToTheSinkUntilUnplugged)
{
    auto camera = loadModel(kHdModel);
    ASSERT_TRUE(camera);
    auto input = camera->platformDevice().handle->createVideoInput();
    ASSERT_TRUE(input);
    QVideoSink sink;
    QSignalSpy frames(&sink, &QVideoSink::videoFrameChanged);
    ASSERT_TRUE(input->start(&sink));
    EXPECT_TRUE(input->isActive());
    ASSERT_TRUE(frames.wait(5000));
    QVideoFrame frame = sink.videoFrame();
    ASSERT_TRUE(frame.isValid());
    // The device's video input uses 640x360 by default.
    EXPECT_EQ(frame.size(), QSize(640, 360));
    // The frame holds the rendered picture. (QVideoFrame::toImage needs a GUI application; a
    // mapped frame does not.)
    ASSERT_TRUE(frame.map(QVideoFrame::ReadOnly));
    // Wraps the mapped bits without copying, so the comparison must finish before unmap.
    const QImage image(frame.bits(0), frame.width(), frame.height(), frame.bytesPerLine(0), QImage::Format_RGB32);
    // The first delivered frame equals frame index 0 rendered at the same size.
    EXPECT_EQ(image, camera->renderFrame(QSize(640, 360), 0));
    frame.unmap();

    // Once requests stall, the input must go inactive within 100 polls of 20 ms, and then no
    // further frames may arrive.
    camera->stallAllRequests(true);
    const auto stopped = [&] { return !input->isActive(); };
    for (int i = 0; i < 100 && !stopped(); ++i)
        QTest::qWait(20);
    EXPECT_TRUE(stopped());
    const auto delivered = frames.count();
    QTest::qWait(150);
    EXPECT_EQ(frames.count(), delivered);
    EXPECT_FALSE(input->start(&sink)) << "an unplugged camera does not stream";
}

TEST(SimulatedVideoInput, StopsAndRestarts)
{
    auto camera = loadModel(kBasicModel);
    ASSERT_TRUE(camera);
    // An explicit output size; the restart below must deliver frames at this same size.
    SimulatedVideoInput input(camera, QSize(160, 90));
    QVideoSink sink;
    QSignalSpy frames(&sink, &QVideoSink::videoFrameChanged);
    // Starting without a sink fails and leaves the input ready for a real start.
    EXPECT_FALSE(input.start(nullptr));
    ASSERT_TRUE(input.start(&sink));
    ASSERT_TRUE(frames.wait(5000));
    input.stop();
    EXPECT_FALSE(input.isActive());
    const auto delivered = frames.count();
    QTest::qWait(150);
    EXPECT_EQ(frames.count(), delivered);
    ASSERT_TRUE(input.start(&sink));
    EXPECT_TRUE(frames.wait(5000));
    EXPECT_EQ(sink.videoFrame().size(), QSize(160, 90));
}

TEST(SimulatedVideoInput, SurvivesItsCameraAndItsSink)
{
    auto camera = loadModel(kBasicModel);
    ASSERT_TRUE(camera);
    SimulatedVideoInput input(camera);
    {
        // The sink is destroyed at the end of this scope while the input still streams into it;
        // within 100 ms the input must have stopped.
        QVideoSink sink;
        ASSERT_TRUE(input.start(&sink));
    }
    QTest::qWait(100);
    EXPECT_FALSE(input.isActive()) << "the sink went away";
    QVideoSink sink;
    ASSERT_TRUE(input.start(&sink));
    // Dropping the test's camera pointer while streaming must also stop the input.
    camera.reset();
    QTest::qWait(100);
    EXPECT_FALSE(input.isActive());
}

} // namespace
