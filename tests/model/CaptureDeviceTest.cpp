#include "support/CameraIoSettle.h"
#include "support/TestCameras.h"
#include "model/CaptureDevice.h"
#include "platform/capture/CompositeCameraDiscovery.h"
#include "simulator/SimulatedCameraDiscovery.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using TestCameras::CT;
using TestCameras::le;
using TestCameras::PU;

namespace {

// The capture device the camera listing reports for a camera whose model identifier has no
// USB vendor and product in it (a built-in camera, say): it has no UVC access.
PlatformCaptureDevice withoutUVC(SimulatedCamera& camera)
{
    PlatformCaptureDevice device = camera.platformDevice();
    device.modelID = QStringLiteral("Built-in Camera");
    return device;
}

TEST(CaptureDeviceTest, OpensTheCamerasUVCDeviceAndController)
{
    auto camera = TestCameras::make(TestCameras::fullModel());
    ASSERT_TRUE(camera);
    auto device = CaptureDevice::create(camera->platformDevice());
    ASSERT_TRUE(settleCameraIo());

    EXPECT_EQ(device->name, camera->name());
    ASSERT_TRUE(device->avDevice);
    EXPECT_EQ(device->avDevice->uniqueID, camera->uniqueID());
    EXPECT_TRUE(device->hasUVCDevice());
    ASSERT_TRUE(device->controller);
    EXPECT_EQ(device->controller->brightness.get()->value(), 100.0f);

    // The camera's interface object goes with the device, exactly once.
    device.reset();
    EXPECT_EQ(camera->interfacesReleased(), 1);
}

TEST(CaptureDeviceTest, CameraWithoutUVCAccessHasNoControllerAndTicksDoNothing)
{
    auto camera = TestCameras::make(TestCameras::fullModel());
    ASSERT_TRUE(camera);
    auto device = CaptureDevice::create(withoutUVC(*camera));
    ASSERT_TRUE(settleCameraIo());

    EXPECT_EQ(device->name, camera->name());
    EXPECT_FALSE(device->hasUVCDevice());
    EXPECT_FALSE(device->controller);
    device->readValues();
    device->writeValues();
    EXPECT_TRUE(camera->requestLog().empty());
}

TEST(CaptureDeviceTest, EqualWhenTheyWrapTheSameCamera)
{
    auto first = TestCameras::make(TestCameras::fullModel("cam-a"));
    auto second = TestCameras::make(TestCameras::fullModel("cam-b"));
    ASSERT_TRUE(first && second);

    const CaptureDevice a(withoutUVC(*first));
    const CaptureDevice sameCamera(withoutUVC(*first));
    const CaptureDevice other(withoutUVC(*second));
    EXPECT_TRUE(a == sameCamera);
    EXPECT_EQ(qHash(a), qHash(sameCamera));
    EXPECT_FALSE(a == other);
}

TEST(CaptureDeviceTest, ReadValuesRereadsTheThreeAutomaticValuesThenAnnouncesOnce)
{
    auto camera = TestCameras::make(TestCameras::fullModel());
    ASSERT_TRUE(camera);
    auto device = CaptureDevice::create(camera->platformDevice());
    ASSERT_TRUE(settleCameraIo());
    ASSERT_TRUE(device->controller);
    ASSERT_TRUE(camera->setCurrentValue(PU, 0x0A, 5100)); // the camera's automatic modes at work
    camera->clearLog();
    auto& controller = *device->controller;
    QSignalSpy spy(&controller, &ObservableObject::objectWillChange);
    bool readBeforeAnnouncement = false;
    QObject::connect(&controller, &ObservableObject::objectWillChange, &controller,
                     [&] { readBeforeAnnouncement = camera->requestLog().size() == 3; });

    device->readValues();
    ASSERT_TRUE(settleCameraIo());

    std::vector<std::pair<uint8_t, uint8_t>> reads;
    for (const auto& r : camera->requestLog()) {
        EXPECT_EQ(r.bRequest, 0x81); // GET_CUR only
        reads.emplace_back(r.unit(), r.selector());
    }
    EXPECT_EQ(reads, (std::vector<std::pair<uint8_t, uint8_t>>{{CT, 0x04}, {PU, 0x0A}, {CT, 0x06}}));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(readBeforeAnnouncement);
    EXPECT_EQ(controller.whiteBalance.get()->value(), 5100.0f);
}

TEST(CaptureDeviceTest, FailedRereadKeepsTheValueThatThePushSendsAgain)
{
    auto camera = TestCameras::make(TestCameras::fullModel());
    ASSERT_TRUE(camera);
    auto device = CaptureDevice::create(camera->platformDevice());
    ASSERT_TRUE(settleCameraIo());
    ASSERT_TRUE(device->controller);
    camera->stallRequest(0x81, CT, 0x04, 1); // the next GET_CUR of exposure time fails
    camera->clearLog();

    device->readValues();
    device->writeValues();

    EXPECT_EQ(device->controller->exposureTime.get()->value(), 300.0f);
    const auto sent = TestCameras::setRequests(*camera);
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[1], (TestCameras::Sent{CT, 0x04, le(300, 4), true}));
}

TEST(CompositeCameraDiscoveryTest, ListsEveryBackendInOrderAndPassesItsSignalsOn)
{
    auto a = TestCameras::make(TestCameras::fullModel("cam-a"));
    auto b = TestCameras::make(TestCameras::fullModel("cam-b"));
    auto c = TestCameras::make(TestCameras::fullModel("cam-c"));
    ASSERT_TRUE(a && b && c);

    CompositeCameraDiscovery composite;
    EXPECT_TRUE(composite.devices().isEmpty());
    auto* first = static_cast<SimulatedCameraDiscovery*>(
        composite.addBackend(std::make_unique<SimulatedCameraDiscovery>()));
    auto* second = static_cast<SimulatedCameraDiscovery*>(
        composite.addBackend(std::make_unique<SimulatedCameraDiscovery>()));
    EXPECT_EQ(composite.backends(), (QList<CameraDiscovery*>{first, second}));
    second->plug(c);
    first->plug(a);
    first->plug(b);

    QStringList ids;
    for (const auto& device : composite.devices())
        ids << device.uniqueID;
    EXPECT_EQ(ids, (QStringList{"cam-a", "cam-b", "cam-c"}));

    QSignalSpy connected(&composite, &CameraDiscovery::deviceConnected);
    QSignalSpy disconnected(&composite, &CameraDiscovery::deviceDisconnected);
    auto d = TestCameras::make(TestCameras::fullModel("cam-d"));
    second->plug(d);
    first->unplug(a);
    ASSERT_EQ(connected.count(), 1);
    EXPECT_EQ(connected.at(0).at(0).value<PlatformCaptureDevice>().uniqueID, "cam-d");
    ASSERT_EQ(disconnected.count(), 1);
    EXPECT_EQ(disconnected.at(0).at(0).value<PlatformCaptureDevice>().uniqueID, "cam-a");
}

} // namespace
