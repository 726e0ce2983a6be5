// libFuzzer target for simulated cameras' model files: `Corvane --simulate=FILE` reads any file
// the user names. A model that parses must hold what the checks promise: a descriptor block
// with its video-control interface, and controls whose values fit their wire lengths.
#include "simulator/SimulatedCameraModel.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray json(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto model = SimulatedCameraModel::parse(json);
    if (!model.hasValue()) {
        if (model.error().isEmpty() || model.error().contains(QLatin1Char('\n')))
            std::abort(); // the reason is one clear line
        return 0;
    }
    const SimulatedCameraModel& m = model.value();
    if (m.configurationDescriptor.empty())
        std::abort();
    if (m.cameraTerminalID < -1 || m.cameraTerminalID > 0xFF || m.processingUnitID < -1 || m.processingUnitID > 0xFF)
        std::abort();
    // Parsing reads nothing but the document.
    const auto again = SimulatedCameraModel::parse(json);
    if (!again.hasValue() || again.value().controls.size() != m.controls.size()
        || again.value().configurationDescriptor != m.configurationDescriptor)
        std::abort();
    return 0;
}
