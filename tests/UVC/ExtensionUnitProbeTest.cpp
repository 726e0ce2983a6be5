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

    // The IR torch's power: its range, step and default from the camera's answers, read in the
    // upper 32 bits of the torch's 8-byte control.
    const auto power = device->moreControls->find(QStringLiteral("microsoft-uvc15/ir-torch-power"));
    ASSERT_TRUE(power);
    EXPECT_EQ(power->info().minimum, 10);
    EXPECT_EQ(power->info().maximum, 200);
    EXPECT_EQ(power->info().step, 10);
    EXPECT_EQ(power->info().defaultValue, 100);

    // No standard control is among them, and none twice: the model offers every shipped control.
    std::size_t described = 0;
    for (const auto& file : ExtensionUnitCatalogue::installed().files())
        described += file.controls.size();
    for (const auto& control : device->moreControls->controls())
        EXPECT_TRUE(control->name().contains(QLatin1Char('/'))) << control->name().toStdString();
    EXPECT_EQ(device->moreControls->controls().size(), described);
}

// One write of each shipped control on the shipped model and the whole control the camera then
// holds: the value lands in the field the data file describes and the other bytes stay as they
// were. The model starts with the LED unit's control at 03 00 00 (auto, no frequency), the
// peripheral LED's at 00 03 00 00 00 (auto) and the IR torch's mode 2 (on) at power 100.
struct ShippedWrite {
    const char* name;
    int64_t value;
    int64_t cameraHolds;
};

const ShippedWrite kShippedWrites[] = {
    {"logitech/led-mode", 0, 0x000000},
    {"logitech/led-frequency", 20, 0x140003},
    {"logitech-brio/field-of-view", 2, 2},
    {"logitech-peripheral/led-mode", 1, 0x0100},
    {"microsoft-uvc15/ir-torch-mode", 4, (int64_t{100} << 32) | 4},
    {"microsoft-uvc15/ir-torch-power", 150, (int64_t{150} << 32) | 2},
};

TEST(ExtensionUnitProbe, EachShippedControlWritesItsFieldOnTheShippedModel)
{
    // A shipped file whose controls this table misses would go untried.
    QStringList shipped;
    for (const auto& file : ExtensionUnitCatalogue::installed().files())
        for (const auto& control : file.controls)
            shipped << file.baseName + QLatin1Char('/') + control.name;
    QStringList tried;
    for (const auto& row : kShippedWrites)
        tried << QString::fromLatin1(row.name);
    shipped.sort();
    tried.sort();
    EXPECT_EQ(tried, shipped);

    for (const auto& row : kShippedWrites) {
        SCOPED_TRACE(row.name);
        auto camera = TestCameras::loadModel(QString::fromLatin1(kLedFovModel));
        ASSERT_TRUE(camera);
        auto created = UVCDevice::create(camera->platformDevice());
        ASSERT_TRUE(created);
        const auto control = created.value()->moreControls->find(QString::fromLatin1(row.name));
        ASSERT_TRUE(control);
        const auto request = std::static_pointer_cast<UvcRequestControl>(control);
        ASSERT_EQ(control->write(row.value), UsbError::Ok);
        EXPECT_EQ(control->value.load(), row.value);
        EXPECT_EQ(camera->currentValue(request->unit, request->selector), std::optional<int64_t>(row.cameraHolds));
    }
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
