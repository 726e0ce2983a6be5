#include "support/FakeV4l2Driver.h"

#include "controls/UvcRequestControl.h"
#include "platform/v4l2/V4l2Interface.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

// Requests to an extension unit reach the camera through the node's raw extension-unit query
// (UVCIOC_CTRL_QUERY), byte for byte: the kernel maps nothing for a unit only a data file knows.

namespace {

constexpr uint8_t kTerminal = 1;
constexpr uint8_t kExtension = 3;
constexpr uint8_t kInterfaceNumber = 0;

using Bytes = std::vector<uint8_t>;

class V4l2ExtensionUnitTest : public ::testing::Test {
protected:
    V4l2ExtensionUnitTest()
    {
        VideoControlEntities entities;
        entities.add(kTerminal, VideoControlEntities::Kind::inputTerminal);
        entities.add(kExtension, VideoControlEntities::Kind::extensionUnit);
        transport = std::make_shared<V4l2Interface>(std::make_shared<FakeV4l2Ioctl>(driver), entities, kInterfaceNumber);
        // The LED control: mode in byte 0, frequency in byte 2.
        driver->extensionControls[{kExtension, 1}] = {0x03, {0x03, 0x00, 0x14}, {0, 0, 0}, {0x03, 0x00, 0xFF},
                                                      {1, 1, 1}, {0x03, 0x00, 0x0A}};
    }

    UsbError request(uint8_t bmRequestType, uint8_t code, uint8_t unit, uint8_t selector, Bytes& data)
    {
        UsbDevRequest r;
        r.bmRequestType = bmRequestType;
        r.bRequest = code;
        r.wValue = uint16_t(selector << 8);
        r.wIndex = uint16_t(unit << 8 | kInterfaceNumber);
        r.wLength = uint16_t(data.size());
        r.pData = data.data();
        const UsbError result = transport->controlRequest(r);
        EXPECT_EQ(r.wLenDone, result == UsbError::Ok ? data.size() : 0u);
        return result;
    }

    std::shared_ptr<FakeV4l2Driver> driver = std::make_shared<FakeV4l2Driver>();
    std::shared_ptr<V4l2Interface> transport;
};

TEST_F(V4l2ExtensionUnitTest, CarriesEachRequestAsOneRawQuery)
{
    const struct {
        uint8_t code;
        uint16_t size;
        Bytes answer;
    } gets[] = {
        {UVC_GET_INFO, 1, {0x03}},
        {UVC_GET_LEN, 2, {0x03, 0x00}},
        {UVC_GET_CUR, 3, {0x03, 0x00, 0x14}},
        {UVC_GET_MIN, 3, {0, 0, 0}},
        {UVC_GET_MAX, 3, {0x03, 0x00, 0xFF}},
        {UVC_GET_RES, 3, {1, 1, 1}},
        {UVC_GET_DEF, 3, {0x03, 0x00, 0x0A}},
    };
    for (const auto& g : gets) {
        SCOPED_TRACE(int(g.code));
        driver->extensionQueries.clear();
        Bytes data(g.size, 0xAA);
        ASSERT_EQ(request(0xA1, g.code, kExtension, 1, data), UsbError::Ok);
        EXPECT_EQ(data, g.answer);
        ASSERT_EQ(driver->extensionQueries.size(), 1u);
        const auto& q = driver->extensionQueries[0];
        EXPECT_EQ(q.unit, kExtension);
        EXPECT_EQ(q.selector, 1);
        EXPECT_EQ(q.query, g.code);
        EXPECT_EQ(q.size, g.size);
    }

    driver->extensionQueries.clear();
    Bytes payload{0x00, 0x00, 0x28};
    ASSERT_EQ(request(0x21, UVC_SET_CUR, kExtension, 1, payload), UsbError::Ok);
    ASSERT_EQ(driver->extensionQueries.size(), 1u);
    EXPECT_EQ(driver->extensionQueries[0].query, UVC_SET_CUR);
    EXPECT_EQ(driver->extensionQueries[0].data, payload);
    EXPECT_EQ((driver->extensionControls[{kExtension, 1}].current), payload);
    // No V4L2 control was touched on the way.
    EXPECT_TRUE(driver->setCalls.empty());
}

// The driver's refusals read as the camera's stall (a wrong length, an unknown selector, a
// request the control does not take), so a probe leaves the control out instead of taking the
// camera for gone; a vanished device still reads as gone.
TEST_F(V4l2ExtensionUnitTest, DriverRefusalsReadAsStallsAndAGoneDeviceAsGone)
{
    Bytes shortBuffer(2, 0);
    EXPECT_EQ(request(0xA1, UVC_GET_CUR, kExtension, 1, shortBuffer), UsbError::Stall); // ENOBUFS
    Bytes one(1, 0);
    EXPECT_EQ(request(0xA1, UVC_GET_INFO, kExtension, 9, one), UsbError::Stall); // ENOENT
    driver->extensionControls[{kExtension, 1}].info = 0x01;
    Bytes payload{1, 2, 3};
    EXPECT_EQ(request(0x21, UVC_SET_CUR, kExtension, 1, payload), UsbError::Stall); // EBADRQC

    driver->failures[FakeV4l2Driver::Op::extensionUnitQuery] = ENODEV;
    Bytes three(3, 0);
    EXPECT_EQ(request(0xA1, UVC_GET_CUR, kExtension, 1, three), UsbError::NoDevice);
    driver->failures[FakeV4l2Driver::Op::extensionUnitQuery] = ETIMEDOUT;
    EXPECT_EQ(request(0xA1, UVC_GET_CUR, kExtension, 1, three), UsbError::Timeout);
}

// The whole path: a data file's control probed and written over the node, read-modify-write
// keeping the field beside it.
TEST_F(V4l2ExtensionUnitTest, ProbesAndWritesAnExtensionControlThroughTheNode)
{
    ControlInfo info;
    info.name = QStringLiteral("logitech/led-frequency");
    info.type = ControlType::integer;
    UvcWireLayout layout;
    layout.size = 3;
    layout.bitOffset = 16;
    layout.bitWidth = 8;
    QString why;
    auto control = UvcRequestControl::probe(info, transport, kExtension, 1, kInterfaceNumber, layout, true, &why);
    ASSERT_TRUE(control) << why.toStdString();
    EXPECT_EQ(control->info().maximum, 0xFF);
    EXPECT_EQ(control->info().defaultValue, 0x0A);
    EXPECT_EQ(control->value.load(), 0x14);

    driver->extensionQueries.clear();
    ASSERT_EQ(control->write(0x28), UsbError::Ok);
    ASSERT_EQ(driver->extensionQueries.size(), 3u);
    EXPECT_EQ(driver->extensionQueries[1].query, UVC_SET_CUR);
    EXPECT_EQ(driver->extensionQueries[1].data, (Bytes{0x03, 0x00, 0x28}));
}

} // namespace
