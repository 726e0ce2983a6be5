#include "OpenedCamera.h"

#include "support/CameraIoSettle.h"
#include "support/TestCameras.h"

#include <gtest/gtest.h>

OpenedCamera OpenedCamera::open(const QJsonObject& model)
{
    OpenedCamera opened;
    opened.camera = TestCameras::make(model);
    if (!opened.camera)
        return opened;
    opened.device = CaptureDevice::create(opened.camera->platformDevice());
    EXPECT_TRUE(settleCameraIo()) << "the probe did not end";
    EXPECT_TRUE(opened.device->controller) << "the simulated camera was not opened as a UVC device";
    opened.camera->clearLog();
    return opened;
}
