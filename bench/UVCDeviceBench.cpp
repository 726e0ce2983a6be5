#include "UVC/UVCDeviceProperties.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace {

// A camera that supports every control with the range 0..100 and answers at once, so the
// figures measure the control layer itself: encoding, probing and caching.
class AnsweringInterface : public UsbInterface {
public:
    UsbError open() override { return UsbError::Ok; }
    UsbError close() override { return UsbError::Ok; }
    UsbError controlRequest(UsbDevRequest& request) override
    {
        ++transfers;
        if ((request.bmRequestType & 0x80) == 0)
            return UsbError::Ok;
        uint8_t value = 1;
        switch (request.bRequest) {
        case 0x86: value = 0x03; break; // GET_INFO: GET and SET supported
        case 0x82: value = 0; break;    // GET_MIN
        case 0x83: value = 100; break;  // GET_MAX
        default: break;                 // GET_CUR, GET_DEF, GET_RES: 1 (also the manual exposure mode)
        }
        auto* data = static_cast<uint8_t*>(request.pData);
        std::memset(data, 0, request.wLength);
        data[0] = value;
        request.wLenDone = request.wLength;
        return UsbError::Ok;
    }
    int64_t transfers = 0;
};

void BM_BuildControlSet(benchmark::State& state)
{
    auto interface = std::make_shared<AnsweringInterface>();
    for (auto _ : state) {
        UVCDeviceProperties properties(interface, 2, 1, 0);
        benchmark::DoNotOptimize(properties.brightness.get());
    }
    state.counters["transfers/op"] =
        benchmark::Counter(static_cast<double>(interface->transfers) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_BuildControlSet);

void BM_SetCurrent(benchmark::State& state)
{
    auto interface = std::make_shared<AnsweringInterface>();
    UVCDeviceProperties properties(interface, 2, 1, 0);
    interface->transfers = 0;
    int64_t value = 0;
    for (auto _ : state) {
        properties.brightness->setCurrent(value);
        value = (value + 1) % 100;
    }
    state.counters["transfers/op"] =
        benchmark::Counter(static_cast<double>(interface->transfers) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_SetCurrent);

} // namespace

BENCHMARK_MAIN();
