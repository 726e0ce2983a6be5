#include "ProbeBench.h"

#include "UVC/UVCDevice.h"
#include "controls/StandardControlCatalog.h"
#include "simulator/SimulatedCamera.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

// The probe of a camera's whole control catalogue against the fixed 23-control probe, per
// control, over one simulated camera that offers every standard control and two controls of its
// extension unit. The figure to compare is "per control" (seconds per control probed).

namespace {

std::shared_ptr<SimulatedCamera> everyControlCamera()
{
    auto camera = SimulatedCamera::fromModelFile(
        QStringLiteral(CORVANE_SIMULATOR_MODELS_DIR "/every-control/every-standard-control.json"));
    if (!camera)
        std::abort();
    return camera.value();
}

constexpr double kFixedSetControls = 23;
constexpr uint8_t kExtensionUnit = 3;

void perControl(benchmark::State& state, double controls, int64_t transfers)
{
    state.counters["controls"] = controls;
    state.counters["per control"] =
        benchmark::Counter(controls, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["transfers/op"] =
        benchmark::Counter(static_cast<double>(transfers) / static_cast<double>(state.iterations()));
}

// Today's probe: the 23 controls of the fixed set.
void BM_ProbeFixedSet(benchmark::State& state)
{
    auto camera = everyControlCamera();
    perControl(state, kFixedSetControls, buildFixedSetEachIteration(state, *camera));
}
BENCHMARK(BM_ProbeFixedSet);

// The whole catalogue: the fixed set, every further standard control, and two extension-unit
// controls asked as a data file's are (GET_LEN first, then as any other).
void BM_ProbeWholeCatalogue(benchmark::State& state)
{
    auto camera = everyControlCamera();
    auto interface = camera->createInterface(camera->videoControlInterface());
    int64_t transfers = 0;
    double controls = 0;
    const auto extension = [&](uint8_t selector, int size) {
        ControlInfo info;
        info.name = QStringLiteral("bench/xu-%1").arg(selector);
        info.group = QStringLiteral("bench");
        return UvcRequestControl::probe(std::move(info), interface, kExtensionUnit, selector,
                                        static_cast<uint8_t>(camera->videoControlInterface()),
                                        UvcWireLayout{size, 0, size * 8, false, -1, 0}, true);
    };
    const auto probeAll = [&](UVCDevice& device) {
        device.probeMoreControls();
        device.moreControls->append({extension(1, 1), extension(2, 2)});
    };
    // The controls one probe finds, counted once before the measured loop (the simulated camera
    // answers every probe alike): the counting is not the probe's work. The further set repeats
    // the eight controls of the fixed set it wraps.
    {
        UVCDevice device(interface, camera->processingUnitID(), camera->cameraTerminalID(),
                         camera->videoControlInterface());
        probeAll(device);
        int wrapped = 0;
        for (const auto& control : device.moreControls->controls()) {
            const auto* row = StandardControlCatalog::find(control->name());
            wrapped += row && row->source == StandardControlCatalog::Source::fixedSet;
        }
        controls = kFixedSetControls + static_cast<double>(device.moreControls->controls().size() - wrapped);
    }
    camera->clearLog();
    for (auto _ : state) {
        UVCDevice device(interface, camera->processingUnitID(), camera->cameraTerminalID(),
                         camera->videoControlInterface());
        probeAll(device);
        benchmark::DoNotOptimize(device.moreControls->controls().size());
        transfers += countAndClearLog(state, *camera);
    }
    perControl(state, controls, transfers);
}
BENCHMARK(BM_ProbeWholeCatalogue);

} // namespace
