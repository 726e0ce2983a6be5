#include "UVC/UVCDevice.h"
#include "simulator/SimulatedCamera.h"
#include "support/TestCameras.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

// The control layer over the simulated camera, reached the way the application reaches a real
// one: through the capture device's model identifier, its backend handle and the descriptor walk.

namespace {

using TestCameras::loadModel;

std::unique_ptr<UVCDevice> createDevice(SimulatedCamera& camera)
{
    auto created = UVCDevice::create(camera.platformDevice());
    if (!created) {
        ADD_FAILURE() << camera.name().toStdString() << ": " << created.error().domain.toStdString();
        return nullptr;
    }
    return std::move(created).value();
}

// The camera's value of a control as the wire carries it: its low `length` bytes, unsigned.
int64_t wireValue(int64_t value, int64_t length)
{
    return length >= 8 ? value : static_cast<int64_t>(static_cast<uint64_t>(value) & ((uint64_t{1} << (8 * length)) - 1));
}

TEST(SimulatedCameraProbe, EveryShippedModelProbesThroughTheUsbLookup)
{
    const QStringList models = SimulatedCamera::defaultModelFiles();
    ASSERT_FALSE(models.isEmpty());
    for (const QString& path : models) {
        SCOPED_TRACE(path.toStdString());
        auto loaded = SimulatedCamera::fromModelFile(path);
        ASSERT_TRUE(loaded.hasValue());
        auto camera = loaded.value();
        auto device = createDevice(*camera);
        ASSERT_TRUE(device);

        EXPECT_EQ(device->cameraTerminalID, camera->cameraTerminalID());
        EXPECT_EQ(device->processingUnitID, camera->processingUnitID());
        ASSERT_FALSE(camera->requestLog().empty());
        for (const auto& record : camera->requestLog())
            EXPECT_EQ(record.interfaceNumber(), camera->videoControlInterface());

        // A control is offered exactly when the camera has it (and, for a number, a range), and
        // its cache holds the camera's own value as it came off the wire.
        device->properties.forEachControl([&](const UVCDeviceProperties::Row& row, const std::shared_ptr<UVCControl>& control) {
            const auto value = camera->currentValue(static_cast<uint8_t>(control->uvcUnit < 0 ? 0 : control->uvcUnit),
                                                    static_cast<uint8_t>(control->uvcSelector));
            const bool present = control->uvcUnit >= 0 && value.has_value();
            if (!present) {
                EXPECT_FALSE(control->isCapable) << row.name;
                return;
            }
            if (auto integer = std::dynamic_pointer_cast<UVCIntControl>(control); integer && integer->isCapable) {
                EXPECT_EQ(integer->current(), wireValue(*value, row.length)) << row.name;
            } else if (auto boolean = std::dynamic_pointer_cast<UVCBoolControl>(control)) {
                EXPECT_TRUE(boolean->isCapable) << row.name;
                EXPECT_EQ(boolean->isEnabled(), *value != 0) << row.name;
            } else if (auto bitmap = std::dynamic_pointer_cast<UVCBitmapControl>(control)) {
                EXPECT_TRUE(bitmap->isCapable) << row.name;
                EXPECT_EQ(rawValue(bitmap->current()), *value) << row.name;
            } else if (auto panTilt = std::dynamic_pointer_cast<UVCMultipleIntControl>(control)) {
                EXPECT_TRUE(panTilt->isCapable) << row.name;
                EXPECT_EQ(panTilt->current1(), static_cast<int32_t>(*value >> 32) / 3600) << row.name;
                EXPECT_EQ(panTilt->current2(), static_cast<int32_t>(*value) / 3600) << row.name;
            }
        });
    }
}

TEST(SimulatedCameraProbe, FullCameraCostsOneHundredTwentyTransfers)
{
    auto camera = loadModel(TestCameras::kHdModel);
    ASSERT_TRUE(camera);
    auto device = createDevice(*camera);
    ASSERT_TRUE(device);
    EXPECT_EQ(camera->requestLog().size(), 120u);
    size_t capable = 0;
    device->properties.forEachControl([&](const auto&, const auto& control) { capable += control->isCapable; });
    EXPECT_EQ(capable, 23u);
}

TEST(SimulatedCameraProbe, CameraThatAnswersNothingCostsOneTransferPerControl)
{
    auto camera = loadModel(TestCameras::kHdModel);
    ASSERT_TRUE(camera);
    // Every GET_INFO refused: the camera is there, but supports nothing.
    for (const auto& row : uvcControlTable) {
        const int unit = row.unit == UVCDeviceProperties::Unit::cameraTerminal ? camera->cameraTerminalID()
                                                                               : camera->processingUnitID();
        camera->stallRequest(rawValue(UVCRequestCodes::getInfo), static_cast<uint8_t>(unit),
                             static_cast<uint8_t>(row.selector.selectorValue()));
    }
    auto device = createDevice(*camera);
    ASSERT_TRUE(device);
    EXPECT_EQ(camera->requestLog().size(), 23u);
    device->properties.forEachControl([](const auto& row, const auto& control) { EXPECT_FALSE(control->isCapable) << row.name; });

    // An unplugged camera stalls everything it is sent: the same cost, nothing capable.
    camera->stallAllRequests(true);
    camera->clearLog();
    UVCDeviceProperties properties(device->interface, device->processingUnitID, device->cameraTerminalID,
                                   camera->videoControlInterface());
    EXPECT_EQ(camera->requestLog().size(), 23u);
    properties.forEachControl([](const auto& row, const auto& control) { EXPECT_FALSE(control->isCapable) << row.name; });
}

// Two webcams of one model share vendor and product IDs; each capture device must still reach
// its own camera, or the user's changes would land on the other one.
TEST(SimulatedCameraProbe, TwoCamerasOfOneModelEachReachTheirOwn)
{
    auto first = loadModel(TestCameras::kHdModel);
    auto second = loadModel(TestCameras::kHdModel);
    ASSERT_TRUE(first && second);
    second->setUniqueID(QStringLiteral("simulated-hd-pro-1080p-0002"));

    auto firstDevice = createDevice(*first);
    auto secondDevice = createDevice(*second);
    ASSERT_TRUE(firstDevice && secondDevice);
    EXPECT_EQ(first->requestLog().size(), 120u);
    EXPECT_EQ(second->requestLog().size(), 120u);

    first->clearLog();
    second->clearLog();
    secondDevice->properties.brightness->setCurrent(200);
    EXPECT_TRUE(first->requestLog().empty());
    ASSERT_EQ(second->requestLog().size(), 1u);
    EXPECT_EQ(second->currentValue(2, 0x02), 200);
    EXPECT_EQ(first->currentValue(2, 0x02), 128);
}

TEST(SimulatedCameraProbe, ReleasingTheDeviceReleasesTheInterfaceOnce)
{
    auto camera = loadModel(TestCameras::kBasicModel);
    ASSERT_TRUE(camera);
    auto device = createDevice(*camera);
    ASSERT_TRUE(device);
    EXPECT_EQ(camera->interfacesReleased(), 0);
    device.reset();
    EXPECT_EQ(camera->interfacesReleased(), 1);
}

// A transport that cannot keep the interface claimed: every probe request is wrapped in its own
// claim, and the interface is never left claimed (the camera answers Busy to a second claim).
TEST(SimulatedCameraProbe, OpenAroundEachRequestClaimsAndReleasesEveryTime)
{
    auto camera = loadModel(TestCameras::kHdModel);
    ASSERT_TRUE(camera);
    camera->setRequiresOpenAroundRequest(true);
    auto device = createDevice(*camera);
    ASSERT_TRUE(device);
    EXPECT_EQ(camera->requestLog().size(), 120u);
    EXPECT_EQ(camera->openCount(), 120);
    EXPECT_EQ(camera->closeCount(), 120);

    // A refused write still gives the claim back, so the next request succeeds.
    camera->stallRequest(rawValue(UVCRequestCodes::setCurrent), 2, 0x02, 1);
    device->properties.brightness->setCurrent(10);
    EXPECT_EQ(device->properties.brightness->current(), 128);
    device->properties.brightness->setCurrent(10);
    EXPECT_EQ(device->properties.brightness->current(), 10);
    EXPECT_EQ(camera->openCount(), camera->closeCount());
}

// Signed values go out as two's complement in the control's width and come back signed:
// brightness is a signed control, so its whole range -64..64 is kept.
TEST(SimulatedCameraProbe, SignedBrightnessRoundTrip)
{
    auto camera = loadModel(TestCameras::kBasicModel);
    ASSERT_TRUE(camera);
    auto device = createDevice(*camera);
    ASSERT_TRUE(device);
    auto& brightness = *device->properties.brightness;
    EXPECT_TRUE(brightness.isCapable);
    EXPECT_EQ(brightness.minimum, -64);
    EXPECT_EQ(brightness.maximum, 64);

    brightness.setCurrent(-10);
    EXPECT_EQ(camera->currentValue(3, 0x02), -10);
    ASSERT_FALSE(camera->requestLog().empty());
    EXPECT_EQ(camera->requestLog().back().data, (std::vector<uint8_t>{0xF6, 0xFF}));
    brightness.readCurrent();
    EXPECT_EQ(brightness.current(), -10);
}

} // namespace
