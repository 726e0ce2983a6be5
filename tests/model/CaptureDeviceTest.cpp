/*
 * Tests a CaptureDevice that wraps a simulated camera. create() opens the UVC device and builds
 * the controller on the camera's I/O thread, so most tests wait with settleCameraIo() before
 * checking. They cover a device with no UVC access, further controls deferred until asked,
 * equality by camera, the reread of the automatic values, and the write that follows a failed
 * reread. The last test checks that CompositeCameraDiscovery lists cameras in the order its
 * backends were added and passes their connect and disconnect signals on.
 */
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
    // The other fields, the unique ID among them, stay the camera's, so the name and equality
    // still follow the camera.
    device.modelID = QStringLiteral("Built-in Camera");
    return device;
}

TEST(CaptureDeviceTest, OpensTheCamerasUVCDeviceAndController)
{
    auto camera = TestCameras::make(TestCameras::fullModel());
    ASSERT_TRUE(camera);
    auto device = CaptureDevice::create(camera->platformDevice());
    // The controller is built on the I/O thread; without this wait it may not exist yet.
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
    // With no controller, these calls make no request to the camera.
    device->readValues();
    device->writeValues();
    EXPECT_TRUE(camera->requestLog().empty());
}

QStringList furtherControlNames(const CaptureDevice& device)
{
    QStringList names;
    for (const auto& control : device.controller->moreControls()->controls())
        names << control->name();
    return names;
}

// A command-line tool may leave the further controls until it needs them: until asked, nothing
// beyond the settings is asked of the camera; once asked, the set is the one the application's
// probe on the I/O thread finds (standard controls, then the extension units), and a second ask
// sends nothing.
TEST(CaptureDeviceTest, FurtherControlsLeftUntilAskedAreThoseTheWholeProbeFinds)
{
    const QString model = QStringLiteral(CORVANE_SIMULATOR_MODELS_DIR "/extension-units/led-fov-webcam.json");
    QStringList expected;
    std::size_t wholeProbe = 0;
    {
        auto camera = SimulatedCamera::fromModelFile(model);
        ASSERT_TRUE(camera.hasValue()) << camera.error().toStdString();
        auto device = CaptureDevice::create(camera.value()->platformDevice());
        ASSERT_TRUE(settleCameraIo());
        ASSERT_TRUE(device->controller);
        expected = furtherControlNames(*device);
        // Counts every request of the full probe, settings and further controls both, as the
        // measure for the deferred probe below.
        wholeProbe = camera.value()->requestLog().size();
    }
    ASSERT_TRUE(expected.contains(QStringLiteral("logitech/led-mode"))) << expected.join(u' ').toStdString();

    auto camera = SimulatedCamera::fromModelFile(model);
    ASSERT_TRUE(camera.hasValue());
    // With atOnce the settings are there when create() returns, which is why the controller is
    // checked here without a settle.
    auto device = CaptureDevice::create(camera.value()->platformDevice(), CaptureDevice::Requests::atOnce,
                                        CaptureDevice::FurtherControls::whenAsked);
    ASSERT_TRUE(device->controller);
    EXPECT_TRUE(device->controller->brightness.get()->isCapable) << "the settings are probed at once";
    EXPECT_TRUE(furtherControlNames(*device).isEmpty());
    const std::size_t settingsOnly = camera.value()->requestLog().size();
    // Fewer requests show that nothing beyond the settings was asked of the camera.
    EXPECT_LT(settingsOnly, wholeProbe);

    device->probeFurtherControls();
    EXPECT_EQ(furtherControlNames(*device), expected);
    // The deferred probe adds exactly the requests the whole probe made, so the totals match.
    EXPECT_EQ(camera.value()->requestLog().size(), wholeProbe);
    device->probeFurtherControls();
    EXPECT_EQ(camera.value()->requestLog().size(), wholeProbe) << "asked once";
}

TEST(CaptureDeviceTest, EqualWhenTheyWrapTheSameCamera)
{
    auto first = TestCameras::make(TestCameras::fullModel("cam-a"));
    auto second = TestCameras::make(TestCameras::fullModel("cam-b"));
    ASSERT_TRUE(first && second);

    // The devices are built with the constructor, without create(). Two devices on the same camera
    // compare equal and hash alike, and a different camera compares unequal.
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
    // White balance is changed on the camera only, as an automatic mode would change it, so the
    // controller holds the old value until it rereads.
    ASSERT_TRUE(camera->setCurrentValue(PU, 0x0A, 5100)); // the camera's automatic modes at work
    camera->clearLog();
    auto& controller = *device->controller;
    QSignalSpy spy(&controller, &ObservableObject::objectWillChange);
    bool readBeforeAnnouncement = false;
    // Records whether all three reads were made when the announcement fires. This shows one
    // announcement after the reads, not one per value.
    QObject::connect(&controller, &ObservableObject::objectWillChange, &controller,
                     [&] { readBeforeAnnouncement = camera->requestLog().size() == 3; });

    device->readValues();
    ASSERT_TRUE(settleCameraIo());

    std::vector<std::pair<uint8_t, uint8_t>> reads;
    for (const auto& r : camera->requestLog()) {
        EXPECT_EQ(r.bRequest, 0x81); // GET_CUR only
        reads.emplace_back(r.unit(), r.selector());
    }
    // The order is exposure time, then white balance, then the camera terminal's selector 0x06.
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

    // The failed reread leaves the held value in place: exposure time stays 300.
    EXPECT_EQ(device->controller->exposureTime.get()->value(), 300.0f);
    const auto sent = TestCameras::setRequests(*camera);
    ASSERT_GE(sent.size(), 2u);
    // The second set request is exposure time with 300 in four bytes, so writeValues resends the
    // held value after the failed read.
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
    // addBackend takes ownership of the backend and returns it, hence the static_cast back to the
    // simulated type.
    EXPECT_EQ(composite.backends(), (QList<CameraDiscovery*>{first, second}));
    // The cameras are plugged out of order, second backend first, so the listing shows backend
    // order rather than plug order.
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
    // The spies count only what happens after they exist: one connect from the second backend and
    // one disconnect from the first.
    second->plug(d);
    first->unplug(a);
    ASSERT_EQ(connected.count(), 1);
    EXPECT_EQ(connected.at(0).at(0).value<PlatformCaptureDevice>().uniqueID, "cam-d");
    ASSERT_EQ(disconnected.count(), 1);
    EXPECT_EQ(disconnected.at(0).at(0).value<PlatformCaptureDevice>().uniqueID, "cam-a");
}

} // namespace
