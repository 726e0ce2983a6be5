#include "UVC/UVCDevice.h"
#include "controls/ExtensionUnitCatalogue.h"
#include "simulator/SimulatedCamera.h"
#include "support/TestCameras.h"

#include <gtest/gtest.h>

// The shipped camera with extension units ends its probe with the controls the shipped data
// files describe, after the standard ones, and they work on it as on a real camera.

namespace {

constexpr const char* kLedFovModel = "extension-units/led-fov-webcam.json";

TEST(ExtensionUnitProbe, TheShippedModelEndsWithItsExtensionUnitControls)
{
    auto camera = TestCameras::loadModel(QString::fromLatin1(kLedFovModel));
    ASSERT_TRUE(camera);
    auto created = UVCDevice::create(camera->platformDevice());
    ASSERT_TRUE(created) << created.error().domain.toStdString();
    auto device = std::move(created).value();

    const auto mode = device->moreControls->find(QStringLiteral("logitech/led-mode"));
    const auto frequency = device->moreControls->find(QStringLiteral("logitech/led-frequency"));
    const auto fov = device->moreControls->find(QStringLiteral("logitech-brio/field-of-view"));
    ASSERT_TRUE(mode && frequency && fov);
    EXPECT_EQ(mode->info().group, QStringLiteral("Logitech"));
    EXPECT_EQ(mode->info().type, ControlType::menu);
    EXPECT_EQ(mode->info().menu.size(), 4u);
    EXPECT_EQ(fov->info().group, QStringLiteral("Logitech Brio"));
    EXPECT_EQ(mode->value.load(), 3);
    EXPECT_EQ(frequency->value.load(), 0);
    // The frequency's range from the camera's GET_MIN/GET_MAX of the whole control (00 00 00 and
    // 03 00 64), read in the frequency's field.
    EXPECT_EQ(frequency->info().maximum, 0x64);
    EXPECT_EQ(fov->info().defaultValue, 0);

    // The unit IDs come from the block by GUID; writes reach the camera read-modify-write.
    const auto ledUnit = std::static_pointer_cast<UvcRequestControl>(mode)->unit;
    ASSERT_EQ(frequency->write(20), UsbError::Ok);
    ASSERT_EQ(mode->write(2), UsbError::Ok);
    EXPECT_EQ(camera->currentValue(ledUnit, 1), std::optional<int64_t>(0x140002));
    ASSERT_EQ(fov->write(2), UsbError::Ok);
    EXPECT_EQ(fov->value.load(), 2);

    // No standard control is among them, and none twice.
    for (const auto& control : device->moreControls->controls())
        EXPECT_TRUE(control->name().contains(QLatin1Char('/'))) << control->name().toStdString();
    EXPECT_EQ(device->moreControls->controls().size(), 3u);
}

// A camera without those units (or of another vendor) gets nothing from the files and is sent no
// extension-unit request.
TEST(ExtensionUnitProbe, CamerasWithoutTheUnitsAreNotAskedAboutThem)
{
    for (const char* file : {TestCameras::kBasicModel, TestCameras::kHdModel, TestCameras::kPtzModel}) {
        SCOPED_TRACE(file);
        auto camera = TestCameras::loadModel(QString::fromLatin1(file));
        ASSERT_TRUE(camera);
        auto created = UVCDevice::create(camera->platformDevice());
        ASSERT_TRUE(created);
        EXPECT_TRUE(created.value()->moreControls->isEmpty());
    }
    EXPECT_FALSE(ExtensionUnitCatalogue::installed().files().empty());
    EXPECT_TRUE(ExtensionUnitCatalogue::installed().problems().isEmpty());
}

} // namespace
