#pragma once

#include "support/CameraIoSettle.h"
#include "model/CaptureDevice.h"
#include "simulator/SimulatedCamera.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>

// A simulated camera opened as the application opens it, and what its request log says.
namespace modeltest {

// A capture device over the camera, probed, with the camera's request log cleared after it.
inline std::shared_ptr<CaptureDevice> opened(const std::shared_ptr<SimulatedCamera>& camera)
{
    auto device = CaptureDevice::create(camera->platformDevice());
    EXPECT_TRUE(settleCameraIo());
    camera->clearLog();
    return device;
}

// Requests of this code to this control in the log.
inline int requestsTo(const SimulatedCamera& camera, uint8_t request, uint8_t unit, uint8_t selector)
{
    int n = 0;
    for (const auto& r : camera.requestLog())
        n += r.bRequest == request && r.unit() == unit && r.selector() == selector;
    return n;
}

// A table row naming one control by its property and address.
struct ControlCase {
    const char* property;
    uint8_t unit;
    uint8_t selector;
};

inline void PrintTo(const ControlCase& c, std::ostream* os)
{
    *os << c.property;
}

} // namespace modeltest
