#include "ProbeBench.h"

#include "UVC/UVCDeviceProperties.h"
#include "simulator/SimulatedCamera.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

// The camera logs every request; the log is emptied now and then so it does not grow with the
// iteration count (the clearing is part of the measured time, spread over many operations).
void trimLog(SimulatedCamera& camera)
{
    if (camera.requestLog().size() > 100000)
        camera.clearLog();
}

// The log is read back as a copy: counted and emptied outside the measured time, so that neither
// the copy nor the log's growth is measured as the probe's.
int64_t countAndClearLog(benchmark::State& state, SimulatedCamera& camera)
{
    state.PauseTiming();
    const auto transfers = static_cast<int64_t>(camera.requestLog().size());
    camera.clearLog();
    state.ResumeTiming();
    return transfers;
}

int64_t buildFixedSetEachIteration(benchmark::State& state, SimulatedCamera& camera)
{
    auto interface = camera.createInterface(camera.videoControlInterface());
    int64_t transfers = 0;
    camera.clearLog();
    for (auto _ : state) {
        UVCDeviceProperties properties(interface, camera.processingUnitID(), camera.cameraTerminalID(),
                                       camera.videoControlInterface());
        benchmark::DoNotOptimize(properties.brightness.get());
        transfers += countAndClearLog(state, camera);
    }
    return transfers;
}

namespace {

// The simulated camera that supports every control of the set: building the set over it sends
// the full 120 transfers through the same wire encoding a real camera receives.
std::shared_ptr<SimulatedCamera> fullCamera()
{
    auto camera = SimulatedCamera::fromModelFile(QStringLiteral(CORVANE_SIMULATOR_MODELS_DIR "/hd-pro-1080p.json"));
    if (!camera)
        std::abort();
    return camera.value();
}

void BM_BuildControlSet(benchmark::State& state)
{
    auto camera = fullCamera();
    const int64_t transfers = buildFixedSetEachIteration(state, *camera);
    state.counters["transfers/op"] =
        benchmark::Counter(static_cast<double>(transfers) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_BuildControlSet);

void BM_SetCurrent(benchmark::State& state)
{
    auto camera = fullCamera();
    auto interface = camera->createInterface(camera->videoControlInterface());
    UVCDeviceProperties properties(interface, camera->processingUnitID(), camera->cameraTerminalID(),
                                   camera->videoControlInterface());
    camera->clearLog();
    int64_t value = 0;
    int64_t accepted = 0;
    for (auto _ : state) {
        properties.brightness->setCurrent(value);
        accepted += properties.brightness->current() == value;
        value = (value + 1) % 256;
        trimLog(*camera);
    }
    state.counters["accepted"] = benchmark::Counter(static_cast<double>(accepted) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_SetCurrent);

} // namespace

BENCHMARK_MAIN();
