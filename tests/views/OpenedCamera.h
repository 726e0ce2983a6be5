#pragma once

#include "model/CaptureDevice.h"
#include "simulator/SimulatedCamera.h"

#include <QJsonObject>

#include <memory>

// A camera with its capture device and controller, the request log cleared after opening.
struct OpenedCamera {
    std::shared_ptr<SimulatedCamera> camera;
    std::shared_ptr<CaptureDevice> device;

    static OpenedCamera open(const QJsonObject& model);
    DeviceController& controller() const { return *device->controller; }
};
