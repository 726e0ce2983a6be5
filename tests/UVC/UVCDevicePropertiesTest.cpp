/*
 * Checks that UVCDeviceProperties builds its 23 controls in a fixed order, probing each through a
 * FakeUsbInterface that records every control request in log and answers only what a test
 * scripted. kControls is the reference table that the probe log, forEachControl and the write
 * addresses are compared against, and fullCamera scripts a usable answer for each of its entries.
 * Later tests cover a missing processing unit, the wire form of writes, and how UVCDevice holds
 * and releases the interface, both when built directly and through create over a
 * FakeCaptureDeviceHandle.
 */
#include "FakeUsbDevice.h"
#include "FakeUsbInterface.h"

#include "UVC/UVCDevice.h"
#include "UVC/UVCDeviceProperties.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

using Bytes = std::vector<uint8_t>;
// Unit IDs expected in the high byte of wIndex; the low byte carries the interface number.
constexpr int kTerminal = 1;
constexpr int kProcessing = 2;

// Decides which reads a control makes at construction: integer and pan/tilt controls read a full
// range, boolean and bitmap controls only current and default.
enum class Kind { integer, boolean, bitmap, panTilt };

// The control set as the wire sees it, in the order the controls are built: the unit that hosts
// each, its selector, the length of its value and its kind.
struct Expected23 {
    const char* name;
    int unit;
    uint8_t selector;
    // Bytes in every request except GET_INFO, which the probe check requires to be one byte long.
    uint16_t length;
    Kind kind;
};
// Order matters: the probe check pairs each GET_INFO in the log with the next entry here, and
// forEachControl must visit rows in this same order.
const Expected23 kControls[] = {
    {"scanningMode", kTerminal, 0x01, 1, Kind::boolean},
    {"exposureMode", kTerminal, 0x02, 1, Kind::bitmap},
    {"exposurePriority", kTerminal, 0x03, 1, Kind::integer},
    {"exposureTime", kTerminal, 0x04, 4, Kind::integer},
    {"focusAbsolute", kTerminal, 0x06, 2, Kind::integer},
    {"focusAuto", kTerminal, 0x08, 1, Kind::boolean},
    {"irisAbsolute", kTerminal, 0x09, 2, Kind::integer},
    {"zoomAbsolute", kTerminal, 0x0B, 2, Kind::integer},
    {"panTiltAbsolute", kTerminal, 0x0D, 8, Kind::panTilt},
    {"rollAbsolute", kTerminal, 0x0F, 2, Kind::integer},
    {"backlightCompensation", kProcessing, 0x01, 2, Kind::integer},
    {"brightness", kProcessing, 0x02, 2, Kind::integer},
    {"contrast", kProcessing, 0x03, 2, Kind::integer},
    {"contrastAuto", kProcessing, 0x13, 1, Kind::boolean},
    {"gain", kProcessing, 0x04, 2, Kind::integer},
    {"powerLineFrequency", kProcessing, 0x05, 1, Kind::integer},
    {"hue", kProcessing, 0x06, 2, Kind::integer},
    {"hueAuto", kProcessing, 0x10, 1, Kind::boolean},
    {"saturation", kProcessing, 0x07, 2, Kind::integer},
    {"sharpness", kProcessing, 0x08, 2, Kind::integer},
    {"gamma", kProcessing, 0x09, 2, Kind::integer},
    {"whiteBalance", kProcessing, 0x0A, 2, Kind::integer},
    {"whiteBalanceAuto", kProcessing, 0x0B, 1, Kind::boolean},
};

// A camera that supports every control of the set, each with a usable range.
std::shared_ptr<FakeUsbInterface> fullCamera(int* releases = nullptr)
{
    // releases, when given, is the counter the lifetime test reads to see when the interface is
    // released.
    auto fake = std::make_shared<FakeUsbInterface>(releases);
    for (const Expected23& c : kControls) {
        switch (c.kind) {
        case Kind::integer:
            // After the length come minimum 0, maximum 100, resolution 1, default 50 and current
            // 60, then the unit, so brightness reads back 60.
            fake->integerControl(c.selector, c.length, 0, 100, 1, 50, 60, c.unit);
            break;
        case Kind::boolean:
        case Kind::bitmap:
            // GET_INFO 0x03 makes the control capable; current 0x08 is the byte exposureMode must
            // read as aperturePriority.
            fake->answer(UVCRequestCodes::getInfo, c.selector, {0x03}, c.unit);
            fake->answer(UVCRequestCodes::getCurrent, c.selector, {0x08}, c.unit);
            fake->answer(UVCRequestCodes::getDefault, c.selector, {0x02}, c.unit);
            break;
        case Kind::panTilt:
            // Each half of the 8-byte maximum is 0x8CA0 = 36000 and the resolution is 3600;
            // maximum1 is later expected to be 10, which is 36000 / 3600.
            fake->integerControl(c.selector, 8, 0, 0x0000'8CA0'0000'8CA0LL, 3600, 0, 0, c.unit);
            break;
        }
    }
    return fake;
}

TEST(UVCDeviceProperties, ProbesEveryControlInTableOrderAtItsAddress)
{
    auto fake = fullCamera();
    UVCDeviceProperties properties(fake, kProcessing, kTerminal, 0);

    // 23 GET_INFO, five reads for each of 16 integer controls and pan/tilt, two for each of the
    // five boolean controls and the auto-exposure mode.
    EXPECT_EQ(fake->log.size(), 120u);
    // GET_INFO opens each control, so the counter advances on it and every other request is
    // checked against the control last opened; wValue carries the selector in its high byte and
    // wIndex the unit, with interface 0 below it.
    size_t control = 0;
    for (const auto& record : fake->log) {
        if (record.bRequest == rawValue(UVCRequestCodes::getInfo)) {
            ASSERT_LT(control, std::size(kControls));
            const Expected23& c = kControls[control++];
            EXPECT_EQ(record.wValue, c.selector << 8) << c.name;
            EXPECT_EQ(record.wIndex, c.unit << 8) << c.name;
            EXPECT_EQ(record.wLength, 1) << c.name;
        } else {
            ASSERT_GT(control, 0u);
            const Expected23& c = kControls[control - 1];
            EXPECT_EQ(record.wValue, c.selector << 8) << c.name;
            EXPECT_EQ(record.wIndex, c.unit << 8) << c.name;
            EXPECT_EQ(record.wLength, c.length) << c.name;
        }
    }
    EXPECT_EQ(control, std::size(kControls));

    size_t visited = 0;
    std::set<const UVCControl*> distinct;
    // distinct proves that each row holds its own control object, and the interface comparison
    // proves that every control shares the one fake.
    properties.forEachControl([&](const UVCDeviceProperties::Row& row, const std::shared_ptr<UVCControl>& c) {
        ASSERT_TRUE(c) << row.name;
        EXPECT_STREQ(row.name, kControls[visited].name);
        EXPECT_TRUE(c->isCapable) << row.name;
        EXPECT_EQ(c->interface, fake) << row.name;
        distinct.insert(c.get());
        ++visited;
    });
    EXPECT_EQ(visited, 23u);
    EXPECT_EQ(distinct.size(), 23u);
    EXPECT_EQ(properties.exposureMode->current(), BitmapValue::aperturePriority);
    EXPECT_EQ(properties.panTiltAbsolute->maximum1, 10);
    EXPECT_EQ(properties.brightness->current(), 60);
}

TEST(UVCDeviceProperties, CameraThatAnswersNothingCostsOneRequestPerControl)
{
    // Nothing is scripted, so every GET_INFO stalls and no control goes on to read its range.
    auto fake = std::make_shared<FakeUsbInterface>();
    UVCDeviceProperties properties(fake, kProcessing, kTerminal, 0);
    EXPECT_EQ(fake->log.size(), 23u);
    properties.forEachControl([](const UVCDeviceProperties::Row& row, const std::shared_ptr<UVCControl>& c) {
        EXPECT_FALSE(c->isCapable) << row.name;
    });
}

// Without a processing unit in the descriptors its ID is -1: those thirteen controls send
// nothing at all, the camera terminal's are probed as usual.
TEST(UVCDeviceProperties, MissingUnitSendsNothingForItsControls)
{
    auto fake = fullCamera();
    // With -1 for the processing unit, only the 10 terminal controls are probed: 7 integer-like
    // controls at six requests each and 3 at three requests each give 51.
    UVCDeviceProperties properties(fake, -1, kTerminal, 0);
    EXPECT_EQ(fake->log.size(), 51u);
    for (const auto& record : fake->log)
        EXPECT_EQ(record.wIndex >> 8, kTerminal);
    properties.forEachControl([](const UVCDeviceProperties::Row& row, const std::shared_ptr<UVCControl>& c) {
        EXPECT_EQ(c->isCapable, row.unit == UVCDeviceProperties::Unit::cameraTerminal) << row.name;
    });

    // An incapable control's setCurrent neither sends anything nor changes its cache, which stays
    // 0.
    fake->log.clear();
    properties.brightness->setCurrent(10);
    EXPECT_TRUE(fake->log.empty());
    EXPECT_EQ(properties.brightness->current(), 0);
}

TEST(UVCDeviceProperties, WritesCarryEachControlsAddressAndLength)
{
    auto fake = fullCamera();
    // Interface number 3 fills the low byte of every wIndex, so brightness on unit 2 is addressed
    // as 0x0203.
    UVCDeviceProperties properties(fake, kProcessing, kTerminal, 3);
    fake->log.clear();

    properties.brightness->setCurrent(5);
    properties.zoomAbsolute->setCurrent(7);
    properties.powerLineFrequency->setCurrent(2);
    properties.exposureTime->setCurrent(300);
    properties.panTiltAbsolute->setCurrent2(1);
    properties.whiteBalanceAuto->setIsEnabled(false);

    struct Write {
        uint16_t wValue, wIndex;
        Bytes data;
    };
    // exposureTime 300 is 0x012C, low byte first over four bytes; setCurrent2(1) goes out as 3600
    // (0x0E10) in the first four bytes with the rest zero; whiteBalanceAuto off is a single 0.
    const Write expected[] = {
        {0x0200, 0x0203, {0x05, 0x00}},
        {0x0B00, 0x0103, {0x07, 0x00}},
        {0x0500, 0x0203, {0x02}},
        {0x0400, 0x0103, {0x2C, 0x01, 0x00, 0x00}},
        {0x0D00, 0x0103, {0x10, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {0x0B00, 0x0203, {0x00}},
    };
    ASSERT_EQ(fake->log.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        // 0x01 is the UVC SET_CUR request, and wLength must equal the payload size.
        EXPECT_EQ(fake->log[i].bRequest, 0x01) << i;
        EXPECT_EQ(fake->log[i].wValue, expected[i].wValue) << i;
        EXPECT_EQ(fake->log[i].wIndex, expected[i].wIndex) << i;
        EXPECT_EQ(fake->log[i].wLength, expected[i].data.size()) << i;
        EXPECT_EQ(fake->log[i].data, expected[i].data) << i;
    }
}

TEST(UVCDevice, ReleasesTheInterfaceOnceWhenTheDeviceAndItsControlsAreGone)
{
    int releases = 0;
    // The interface is released only after the device and every control still referring to it are
    // gone.
    auto device = std::make_unique<UVCDevice>(fullCamera(&releases), kProcessing, kTerminal, 0);
    EXPECT_EQ(device->processingUnitID, kProcessing);
    EXPECT_EQ(device->cameraTerminalID, kTerminal);
    EXPECT_EQ(device->properties.zoomAbsolute->uvcUnit, kTerminal);
    EXPECT_EQ(device->properties.gain->uvcUnit, kProcessing);

    // A control still held elsewhere keeps the interface usable.
    std::shared_ptr<UVCIntControl> held = device->properties.brightness;
    device.reset();
    EXPECT_EQ(releases, 0);
    held.reset();
    EXPECT_EQ(releases, 1);
}

TEST(UVCDevice, CreateBuildsTheControlsOverTheLookedUpInterface)
{
    // 0x34 = 52 is 9 + 9 + 13 + 11 + 10, and the header's 0x22 = 34 covers itself, the processing
    // unit and a 10-byte input terminal.
    auto setup = std::make_shared<FakeUsbDeviceSetup>();
    setup->videoControlInterfaces = {0};
    setup->configurationBlock = {
        0x09, 0x02, 0x34, 0x00, 0x01, 0x01, 0x00, 0x80, 0xFA,                         // configuration
        0x09, 0x04, 0x00, 0x00, 0x01, 0x0E, 0x01, 0x00, 0x00,                         // video control 0
        0x0D, 0x24, 0x01, 0x00, 0x01, 0x22, 0x00, 0x00, 0x6C, 0xDC, 0x02, 0x01, 0x01, // header
        0x0B, 0x24, 0x05, 0x03, 0x01, 0x00, 0x00, 0x02, 0x7F, 0x15, 0x00,             // processing unit 3
        0x0A, 0x24, 0x02, 0x04, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00,                   // input terminal 4
    };
    // Vendor 0x046D and product 0x0825 are 1133 and 2085 in decimal, the numbers in the model
    // string given to create.
    auto handle = std::make_shared<FakeCaptureDeviceHandle>(0x046D, 0x0825, setup);
    const PlatformCaptureDevice camera{QStringLiteral("Webcam"), QStringLiteral("usb-1"),
                                       QStringLiteral("UVC Camera VendorID_1133 ProductID_2085"), handle};

    auto created = UVCDevice::create(camera);
    ASSERT_TRUE(created.hasValue());
    std::unique_ptr<UVCDevice> device = std::move(created).value();
    EXPECT_EQ(device->processingUnitID, 3);
    EXPECT_EQ(device->cameraTerminalID, 4);
    EXPECT_EQ(device->properties.brightness->uvcUnit, 3);
    EXPECT_EQ(device->properties.focusAuto->uvcUnit, 4);
    auto* fake = static_cast<FakeUsbInterface*>(device->interface.get());
    EXPECT_EQ(fake->log.size(), 23u); // the unscripted interface stalls every probe
    EXPECT_EQ(device->properties.brightness->interface, device->interface);

    device.reset();
    // With no control held elsewhere, destroying the device releases the looked-up interface
    // exactly once.
    EXPECT_EQ(setup->interfacesReleased, 1);
}

TEST(UVCDevice, CreateFailsWithTheLookupsErrorAndSendsNothing)
{
    auto setup = std::make_shared<FakeUsbDeviceSetup>();
    auto handle = std::make_shared<FakeCaptureDeviceHandle>(0x046D, 0x0825, setup);
    // Neither model leads to a device: one is not of the vendor/product form and never opens the
    // handle, while the other opens it but finds nothing scripted on the setup.
    for (const QString& model : {QStringLiteral("HD Pro Webcam C920"), QStringLiteral("UVC Camera VendorID_1133 ProductID_2085")}) {
        const PlatformCaptureDevice camera{QStringLiteral("Webcam"), QStringLiteral("usb-1"), model, handle};
        const auto created = UVCDevice::create(camera);
        ASSERT_FALSE(created.hasValue()) << model.toStdString();
        EXPECT_FALSE(created.error().domain.isEmpty());
    }
    EXPECT_EQ(handle->openRequests, 1); // the identifier of another form never reaches the bus
    // No interface was handed out, so nothing was claimed and nothing needs releasing.
    EXPECT_TRUE(setup->interfacesHandedOut.empty());
}

} // namespace
