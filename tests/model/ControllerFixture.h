#pragma once

#include "support/TestCameras.h"
#include "UVC/UVCDevice.h"
#include "model/DeviceController.h"

#include <gtest/gtest.h>

#include <memory>

// A simulated camera opened the way the application opens one, with its controller; the request
// log is cleared after the controls have probed the camera.
class ControllerFixture : public ::testing::Test {
protected:
    void open(const QJsonObject& model)
    {
        camera = TestCameras::make(model);
        ASSERT_TRUE(camera);
        auto created = UVCDevice::create(camera->platformDevice());
        ASSERT_TRUE(created) << "the simulated camera should be reachable";
        device = std::move(created).value();
        controller = DeviceController::create(&device->properties);
        ASSERT_TRUE(controller);
        camera->clearLog();
    }
    void open() { open(TestCameras::fullModel()); }

    std::vector<TestCameras::Sent> sent() const { return TestCameras::setRequests(*camera); }

    std::shared_ptr<SimulatedCamera> camera;
    std::unique_ptr<UVCDevice> device;
    std::unique_ptr<DeviceController> controller;
};
