#pragma once

#include "simulator/SimulatedCamera.h"

#include <benchmark/benchmark.h>

#include <cstdint>

// What the probe benchmarks share: the fixed 23-control probe run once per iteration over a
// simulated camera (returns the transfers sent), and keeping the camera's request log short.
int64_t buildFixedSetEachIteration(benchmark::State& state, SimulatedCamera& camera);
void trimLog(SimulatedCamera& camera);
// The transfers logged since the last call, counted and cleared with the timing paused.
int64_t countAndClearLog(benchmark::State& state, SimulatedCamera& camera);
