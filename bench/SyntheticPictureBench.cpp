#include "simulator/SimulatedCamera.h"
#include "simulator/SimulatedControl.h"

#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <memory>

// The synthetic picture is rendered on the GUI thread at 30 frames a second while the
// application runs with simulated cameras: these measure what one 640x360 frame costs.

namespace {

// The camera name is drawn with a font, which needs a GUI application; the preview always has one.
void ensureGuiApplication()
{
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "corvane_bench";
    static char* argv[] = {name, nullptr};
    // Never destroyed: tearing Qt down from a static destructor at exit trips its thread storage.
    static auto* app = new QGuiApplication(argc, argv);
    Q_UNUSED(app);
}

std::shared_ptr<SimulatedCamera> hdCamera()
{
    ensureGuiApplication();
    auto camera = SimulatedCamera::fromModelFile(QStringLiteral(CORVANE_SIMULATOR_MODELS_DIR "/hd-pro-1080p.json"));
    return camera ? camera.value() : nullptr;
}

void renderFrames(benchmark::State& state, const std::shared_ptr<SimulatedCamera>& camera)
{
    if (!camera) {
        state.SkipWithError("model did not load");
        return;
    }
    const QSize size(640, 360);
    int64_t frame = 0;
    for (auto _ : state) {
        QImage image = camera->renderFrame(size, frame++);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["fps_one_core"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Every control at its default: the colour pass runs its lookup tables only.
void BM_SyntheticPictureDefaults(benchmark::State& state)
{
    renderFrames(state, hdCamera());
}
BENCHMARK(BM_SyntheticPictureDefaults)->Unit(benchmark::kMillisecond);

// Saturation, hue, white balance, zoom and pan moved: the colour matrix runs on every pixel.
void BM_SyntheticPictureAdjusted(benchmark::State& state)
{
    auto camera = hdCamera();
    if (camera) {
        camera->setCurrentValue(2, 0x07, 200);  // saturation
        camera->setCurrentValue(2, 0x06, 3000); // hue
        camera->setCurrentValue(2, 0x0B, 0);    // white balance manual
        camera->setCurrentValue(2, 0x0A, 6000);
        camera->setCurrentValue(1, 0x0B, 250);  // zoom
        camera->setCurrentValue(1, 0x0D, SimulatedControl::panTiltPayload(18000, -7200));
    }
    renderFrames(state, camera);
}
BENCHMARK(BM_SyntheticPictureAdjusted)->Unit(benchmark::kMillisecond);

// Manual focus far from the subject: the frame is blurred as well.
void BM_SyntheticPictureDefocused(benchmark::State& state)
{
    auto camera = hdCamera();
    if (camera) {
        camera->setCurrentValue(1, 0x08, 0);
        camera->setCurrentValue(1, 0x06, 250);
        camera->setCurrentValue(2, 0x07, 200);
    }
    renderFrames(state, camera);
}
BENCHMARK(BM_SyntheticPictureDefocused)->Unit(benchmark::kMillisecond);

} // namespace
