/*
 * Tests the lookup that turns a platform capture device into a USBDevice. The decimal vendor and
 * product IDs in the model identifier pick a fake USB device. The lookup opens it, reads
 * configuration 0, walks its video-control descriptors for the terminal, unit and interface IDs,
 * and keeps one interface. A FakeUsbDeviceSetup shared by the fixture and the fake handle scripts
 * each failure and counts opens, closes, configuration reads, and interfaces handed out and
 * released, so each test checks the result and what was left open. Standard output is captured
 * around every lookup because some failures print a message.
 */
#include "FakeUsbDevice.h"

#include "UVC/Extensions/USBDevice.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Bytes = std::vector<uint8_t>;

// A camera's configuration: video control on interface 0 with input terminal 1 and
// processing unit 2.
const Bytes kConfiguration{
    0x09, 0x02, 0x3A, 0x00, 0x02, 0x01, 0x00, 0x80, 0xFA,                                     // configuration
    0x09, 0x04, 0x00, 0x00, 0x01, 0x0E, 0x01, 0x00, 0x00,                                     // video control
    0x0D, 0x24, 0x01, 0x00, 0x01, 0x28, 0x00, 0x00, 0x6C, 0xDC, 0x02, 0x01, 0x01,             // header
    0x12, 0x24, 0x02, 0x01, 0x01, 0x02, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0x03, 0x0E, 0x00, 0x00, // input terminal 1
    0x09, 0x24, 0x05, 0x02, 0x01, 0x00, 0x00, 0x02, 0x7F,                                     // processing unit 2
};

class USBDeviceLookup : public ::testing::Test {
protected:
    // TEST_F calls SetUp once per test; the table test below calls it again for each case to get a
    // fresh setup and handle, because the counters only grow.
    void SetUp() override
    {
        setup = std::make_shared<FakeUsbDeviceSetup>();
        setup->videoControlInterfaces = {0};
        setup->configurationBlock = kConfiguration;
        // 0x046D and 0x0825 are 1133 and 2085 in decimal, the IDs the default model identifier
        // names, so device() with no argument matches this handle.
        handle = std::make_shared<FakeCaptureDeviceHandle>(0x046D, 0x0825, setup);
    }

    // Passing another model identifier reaches the parsing and no-such-device failures while
    // keeping the fixture's handle.
    PlatformCaptureDevice device(const QString& modelID = QStringLiteral("UVC Camera VendorID_1133 ProductID_2085"))
    {
        return PlatformCaptureDevice{QStringLiteral("Webcam"), QStringLiteral("usb-1"), modelID, handle};
    }

    // The lookup's result, with standard output captured.
    Expected<USBDevice, UVCError> lookUp(const PlatformCaptureDevice& d)
    {
        ::testing::internal::CaptureStdout();
        // Capture starts before the call and ends after it, so the check on output covers only
        // what the lookup itself prints.
        auto result = usbDevice(d);
        output = ::testing::internal::GetCapturedStdout();
        return result;
    }

    std::shared_ptr<FakeUsbDeviceSetup> setup;
    std::shared_ptr<FakeCaptureDeviceHandle> handle;
    std::string output;
};

TEST_F(USBDeviceLookup, OpensTheDeviceOfTheModelIdentifierAndWalksItsDescriptor)
{
    auto result = lookUp(device());
    ASSERT_TRUE(result.hasValue());
    EXPECT_EQ(result.value().descriptor.cameraTerminalID, 1);
    EXPECT_EQ(result.value().descriptor.processingUnitID, 2);
    EXPECT_EQ(result.value().descriptor.interfaceID, 0);
    // Exactly one interface was handed out, and the result holds that same object.
    ASSERT_EQ(setup->interfacesHandedOut.size(), 1u);
    EXPECT_EQ(result.value().interface, setup->interfacesHandedOut[0].lock());

    ASSERT_EQ(setup->matchRequests.size(), 1u);
    // 14 and 1 are the USB video class and its video-control subclass; the lookup leaves protocol
    // and alternate setting at 0xFFFF.
    EXPECT_EQ(setup->matchRequests[0].bInterfaceClass, 14);
    EXPECT_EQ(setup->matchRequests[0].bInterfaceSubClass, 1);
    EXPECT_EQ(setup->matchRequests[0].bInterfaceProtocol, 0xFFFF);
    EXPECT_EQ(setup->matchRequests[0].bAlternateSetting, 0xFFFF);
    // Only configuration index 0 is read, and opens equal closes, so the device is closed again
    // even when the lookup succeeds.
    EXPECT_EQ(setup->configurationIndexes, Bytes{0});
    EXPECT_EQ(setup->devicesClosed, setup->devicesOpened);
    EXPECT_TRUE(output.empty());

    // Overwriting the result destroys the USBDevice it held; the one release shows that the kept
    // interface is owned by the result and released with it.
    result = Expected<USBDevice, UVCError>::failure(UVCError{});
    EXPECT_EQ(setup->interfacesReleased, 1);
}

TEST_F(USBDeviceLookup, KeepsTheLastVideoControlInterfaceAndReleasesTheOthers)
{
    // The TinyUSB dual camera: video-control interfaces 0 and 2, each with its own input terminal.
    QFile fixture(QStringLiteral(CORVANE_REALCAMS_DIR "/espressif_tinyusb_dual_303a_8000.json"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    // The fixture's hex string is a real device's raw configuration descriptor, turned into bytes
    // for the fake.
    const QByteArray block = QByteArray::fromHex(
        QJsonDocument::fromJson(fixture.readAll()).object().value(QStringLiteral("config_descriptor_hex")).toString().toLatin1());
    setup->configurationBlock.assign(block.begin(), block.end());
    setup->videoControlInterfaces = {0, 2};
    const auto result = lookUp(device());
    ASSERT_TRUE(result.hasValue());
    ASSERT_EQ(setup->interfacesHandedOut.size(), 2u);
    // Interface 0 was handed out first and released during the lookup, so its weak pointer has
    // expired and exactly one release was counted.
    EXPECT_TRUE(setup->interfacesHandedOut[0].expired());
    EXPECT_EQ(result.value().interface, setup->interfacesHandedOut[1].lock());
    EXPECT_EQ(setup->interfacesReleased, 1);
    // The IDs come from the function whose interface is kept, so its requests address it.
    EXPECT_EQ(result.value().descriptor.interfaceID, 2);
    EXPECT_EQ(result.value().descriptor.cameraTerminalID, 1);
    // -1 is what the walk leaves for a unit it did not find in the kept function.
    EXPECT_EQ(result.value().descriptor.processingUnitID, -1);
}

TEST_F(USBDeviceLookup, FailuresEndTheLookupWithTheirDomainAndReleaseEverything)
{
    struct Case {
        const char* name;
        QString modelID;
        std::function<void(FakeUsbDeviceSetup&)> arrange;
        QString domain;
        std::string output;
        int deviceOpens;
        UVCError::Reason reason;
    };
    using R = UVCError::Reason;
    const QString model = QStringLiteral("UVC Camera VendorID_1133 ProductID_2085");
    // Model-identifier failures (not UVC, or a vendor or product ID above 65535) and an ID with no
    // matching device (2086 instead of 2085) end before any open; the other cases fail after one
    // open.
    const Case cases[] = {
        {"NotAUvcModel", QStringLiteral("FaceTime HD Camera"), [](auto&) {}, QStringLiteral("cameraInformation()"), "",
         0, R::notUVC},
        {"VendorBeyond16Bits", QStringLiteral("UVC Camera VendorID_66669 ProductID_2085"), [](auto&) {},
         QStringLiteral("usbDevice()"), "", 0, R::notUVC},
        {"ProductBeyond16Bits", QStringLiteral("UVC Camera VendorID_1133 ProductID_67621"), [](auto&) {},
         QStringLiteral("usbDevice()"), "", 0, R::notUVC},
        {"NoSuchDevice", QStringLiteral("UVC Camera VendorID_1133 ProductID_2086"), [](auto&) {},
         QStringLiteral("usbDevice()"), "", 0, R::noAccess},
        {"NoVideoControlInterface", model, [](auto& s) { s.videoControlInterfaces.clear(); },
         QStringLiteral("usbDevice()"), "", 1, R::notUVC},
        {"InterfaceQueryFails", model,
         [](auto& s) {
             // Interface 0 is handed out before interface 2 fails with Access, and the check at
             // the end of the loop requires that it is released too.
             s.videoControlInterfaces = {0, 2};
             s.interfaceErrors[2] = UsbError::Access;
         },
         QStringLiteral("getInterface(uuid:)"), "", 1, R::noAccess},
        {"InterfaceCannotBeCreated", model,
         [](auto& s) {
             s.videoControlInterfaces = {0};
             s.interfaceErrors[0] = UsbError::Io;
         },
         QStringLiteral("getInterface(uuid:)"), "", 1, R::controlsUnreachable},
        {"NoNumberOfConfigurations", model, [](auto& s) { s.numberOfConfigurationsResult = UsbError::Io; },
         QStringLiteral("usbDevice()"), "unable to get number of configurations\n", 1, R::controlsUnreachable},
        {"NoConfigurationDescriptor", model, [](auto& s) { s.configurationDescriptorResult = UsbError::Stall; },
         QStringLiteral("usbDevice()"), "unable to get config description for config 0 (index)\n", 1, R::controlsUnreachable},
    };
    // Each case starts from a fresh setup so that counters and scripted errors from the last case
    // do not carry over.
    for (const Case& c : cases) {
        SetUp();
        c.arrange(*setup);
        const auto result = lookUp(device(c.modelID));
        ASSERT_FALSE(result.hasValue()) << c.name;
        EXPECT_EQ(result.error().domain, c.domain) << c.name;
        EXPECT_EQ(result.error().reason, c.reason) << c.name;
        EXPECT_EQ(output, c.output) << c.name;
        EXPECT_EQ(setup->devicesOpened, c.deviceOpens) << c.name;
        // Whatever the failure, every opened device is closed and every interface handed out is
        // released.
        EXPECT_EQ(setup->devicesClosed, setup->devicesOpened) << c.name;
        EXPECT_EQ(static_cast<size_t>(setup->interfacesReleased), setup->interfacesHandedOut.size()) << c.name;
    }
}

TEST_F(USBDeviceLookup, NoRequestIsSentDuringTheLookup)
{
    const auto result = lookUp(device());
    ASSERT_TRUE(result.hasValue());
    // The fake setup hands out FakeUsbInterface objects, so the cast holds; an empty call list
    // means the lookup neither opened the interface nor sent a request on it.
    auto* fake = static_cast<FakeUsbInterface*>(result.value().interface.get());
    EXPECT_TRUE(fake->calls.empty());
}

TEST_F(USBDeviceLookup, WithoutBackendHandleTheBusIsSearched)
{
    // No bus device matches in the test environment: the lookup fails like a missing camera.
    PlatformCaptureDevice bare{QStringLiteral("Webcam"), QStringLiteral("usb-1"),
                               QStringLiteral("UVC Camera VendorID_65535 ProductID_65534"), nullptr};
    // With a null handle, the IDs 65535 and 65534 are searched on the real bus, and the error
    // comes from the same domain as the NoSuchDevice case.
    const auto result = lookUp(bare);
    ASSERT_FALSE(result.hasValue());
    EXPECT_EQ(result.error().domain, QStringLiteral("usbDevice()"));
}

} // namespace
