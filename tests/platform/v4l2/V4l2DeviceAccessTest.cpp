#include "support/FakeSysfsTree.h"

#include "platform/usb/UsbDescriptorFile.h"
#include "platform/v4l2/V4l2DeviceAccess.h"

#include <gtest/gtest.h>

#include <QJsonArray>

namespace {

// The three real webcams: their descriptors as the kernel would expose them in sysfs.
class V4l2DeviceAccessTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        camera = realCamera(QString::fromLatin1(GetParam()));
        configuration = realConfiguration(QString::fromLatin1(GetParam()));
        ASSERT_FALSE(configuration.isEmpty());
        const auto expected = camera.value(QStringLiteral("expected")).toObject();
        videoControlInterface = uint8_t(expected.value(QStringLiteral("vc_interface")).toInt());
        terminalID = expected.value(QStringLiteral("camera_terminal_id")).toInt(-1);
        processingUnitID = expected.value(QStringLiteral("processing_unit_id")).toInt(-1);
        const QByteArray file = descriptorsFile(0x1234, 0x5678, configuration);
        access = V4l2DeviceAccess::create(QStringLiteral("/dev/video0"),
                                          UsbDescriptorFile(std::vector<uint8_t>(file.begin(), file.end())),
                                          videoControlInterface, 0,
                                          [this](const QString&, int& error) -> std::unique_ptr<V4l2Ioctl> {
                                              error = 0;
                                              return std::make_unique<FakeV4l2Ioctl>(driver);
                                          });
        ASSERT_TRUE(access);
    }

    UsbError getCur(UsbInterface& interface, int unit, uint8_t selector, uint8_t* data, uint16_t length)
    {
        UsbDevRequest request{0xA1, 0x81, uint16_t(selector << 8), uint16_t(unit << 8 | videoControlInterface),
                              length, data, 0};
        return interface.controlRequest(request);
    }

    QJsonObject camera;
    QByteArray configuration;
    uint8_t videoControlInterface = 0;
    int terminalID = -1;
    int processingUnitID = -1;
    std::shared_ptr<FakeV4l2Driver> driver = std::make_shared<FakeV4l2Driver>();
    std::unique_ptr<V4l2DeviceAccess> access;
};

TEST_P(V4l2DeviceAccessTest, HandsOutTheConfigurationBlockExactly)
{
    uint8_t count = 0;
    ASSERT_EQ(access->numberOfConfigurations(count), UsbError::Ok);
    EXPECT_EQ(count, 1);
    std::vector<uint8_t> block;
    ASSERT_EQ(access->configurationDescriptor(0, block), UsbError::Ok);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(block.data()), qsizetype(block.size())), configuration);
    EXPECT_EQ(access->configurationDescriptor(1, block), UsbError::InvalidParam);
}

TEST_P(V4l2DeviceAccessTest, ListsTheVideoControlInterfaces)
{
    UsbFindInterfaceRequest videoControl;
    videoControl.bInterfaceClass = 0x0E;
    videoControl.bInterfaceSubClass = 0x01;
    const auto numbers = access->matchingInterfaces(videoControl);
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(numbers.front(), videoControlInterface);
    UsbFindInterfaceRequest printer;
    printer.bInterfaceClass = 0x07;
    EXPECT_TRUE(access->matchingInterfaces(printer).empty());
}

TEST_P(V4l2DeviceAccessTest, AddressesControlsByTheEntitiesOfItsDescriptors)
{
    driver->add(V4L2_CID_BRIGHTNESS, {V4L2_CTRL_TYPE_INTEGER, -64, 64, 1, 0, 0, 7, {}});
    driver->add(V4L2_CID_ZOOM_ABSOLUTE, {V4L2_CTRL_TYPE_INTEGER, 0, 10, 1, 0, 0, 3, {}});
    auto interface = access->interface(videoControlInterface);
    ASSERT_TRUE(interface);
    uint8_t value[2] = {};
    ASSERT_EQ(getCur(*interface.value(), terminalID, 0x0B, value, 2), UsbError::Ok) << "zoom on the camera terminal";
    EXPECT_EQ(value[0], 3);
    EXPECT_EQ(getCur(*interface.value(), terminalID, 0x02, value, 2), UsbError::Stall)
        << "selector 2 of the camera terminal is the AE mode, which this driver does not offer";
    if (processingUnitID >= 0) {
        ASSERT_EQ(getCur(*interface.value(), processingUnitID, 0x02, value, 2), UsbError::Ok);
        EXPECT_EQ(value[0], 7);
        EXPECT_EQ(getCur(*interface.value(), processingUnitID, 0x0B, value, 2), UsbError::Stall)
            << "selector 0x0B of the processing unit is automatic white balance, not zoom";
    }
    // No entity of this camera has ID 0x7F.
    EXPECT_EQ(getCur(*interface.value(), 0x7F, 0x02, value, 2), UsbError::Stall);
}

INSTANTIATE_TEST_SUITE_P(RealCameras, V4l2DeviceAccessTest,
                         ::testing::Values("logitech_c270.json", "sonix_canyon_cne_cwc2.json",
                                           "espressif_tinyusb_dual_303a_8000.json"),
                         [](const auto& info) { return std::string(info.param).substr(0, std::string(info.param).find('_')); });

// A minimal configuration block: one video-control interface with a header and a camera terminal.
QByteArray configurationBlock(uint8_t configurationValue, uint8_t interfaceNumber)
{
    QByteArray block = QByteArray::fromHex("09020000010000800a");
    block[5] = char(configurationValue);
    QByteArray interface = QByteArray::fromHex("0904000000" "0e010000");
    interface[2] = char(interfaceNumber);
    QByteArray header = QByteArray::fromHex("0d24010001000000000000" "0101");
    const QByteArray terminal = QByteArray::fromHex("122402010102000000000000000000000000");
    header[5] = char(header.size() + terminal.size());
    block += interface + header + terminal;
    block[2] = char(block.size());
    return block;
}

TEST(V4l2DeviceAccess, PicksTheActiveConfiguration)
{
    const QByteArray file = descriptorsFile(1, 2, configurationBlock(1, 0) + configurationBlock(2, 2), 2);
    auto driver = std::make_shared<FakeV4l2Driver>();
    auto access = V4l2DeviceAccess::create(QStringLiteral("/dev/video0"),
                                           UsbDescriptorFile(std::vector<uint8_t>(file.begin(), file.end())), 2, 2,
                                           [&](const QString&, int& error) -> std::unique_ptr<V4l2Ioctl> {
                                               error = 0;
                                               return std::make_unique<FakeV4l2Ioctl>(driver);
                                           });
    ASSERT_TRUE(access);
    UsbFindInterfaceRequest videoControl;
    videoControl.bInterfaceClass = 0x0E;
    EXPECT_EQ(access->matchingInterfaces(videoControl), std::vector<uint8_t>{2});
    uint8_t count = 0;
    EXPECT_EQ(access->numberOfConfigurations(count), UsbError::Ok);
    EXPECT_EQ(count, 2);

    EXPECT_FALSE(V4l2DeviceAccess::create(QStringLiteral("/dev/video0"),
                                          UsbDescriptorFile(std::vector<uint8_t>(file.begin(), file.end())), 2, 3, {}))
        << "no configuration has the active value";
}

} // namespace

namespace {

// A device with two video functions (the TinyUSB fixture: video-control interfaces 0 and 2): the
// node of each function lists only its own video-control interface, which it can reach.
TEST(V4l2DeviceAccess, ANodeListsOnlyItsOwnFunctionsVideoControlInterface)
{
    const QJsonObject fixture = [] {
        QFile file(QStringLiteral(CORVANE_REALCAMS_DIR "/espressif_tinyusb_dual_303a_8000.json"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }();
    const QByteArray block = QByteArray::fromHex(fixture.value(QStringLiteral("config_descriptor_hex")).toString().toLatin1());
    const QByteArray file = descriptorsFile(0x303a, 0x8000, block, 1);
    for (const uint8_t own : {uint8_t(0), uint8_t(2)}) {
        auto driver = std::make_shared<FakeV4l2Driver>();
        auto access = V4l2DeviceAccess::create(QStringLiteral("/dev/video0"),
                                               UsbDescriptorFile(std::vector<uint8_t>(file.begin(), file.end())), own, 1,
                                               [&](const QString&, int& error) -> std::unique_ptr<V4l2Ioctl> {
                                                   error = 0;
                                                   return std::make_unique<FakeV4l2Ioctl>(driver);
                                               });
        ASSERT_TRUE(access);
        UsbFindInterfaceRequest videoControl;
        videoControl.bInterfaceClass = 0x0E;
        videoControl.bInterfaceSubClass = 0x01;
        const auto listed = access->matchingInterfaces(videoControl);
        EXPECT_EQ(listed, std::vector<uint8_t>{own});
        for (const uint8_t number : listed)
            EXPECT_TRUE(access->interface(number)) << "the listed interface is reachable through the node";
    }
}

} // namespace
