/*
 * Tests UVCControl, the base of the control kinds, over a fake interface that logs each setup
 * packet. A read sends an interface class request and turns the little-endian answer into a
 * zero-extended 64-bit value; a write sends the value's low-order bytes. getValue and setValue
 * fold failed requests into 0 or false, while readRequest and writeRequest return the UsbError.
 * Addresses or lengths that cannot be encoded never reach the fake. When the transport sets
 * openAroundRequest, each request is wrapped in its own open and close.
 */
#include "FakeUsbInterface.h"

#include "UVC/UVCControl.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using Bytes = std::vector<uint8_t>;

// The selector, unit and interface given to the control, with the wValue and wIndex they must
// produce.
struct Addressing {
    uint8_t selector;
    int64_t unit;
    int64_t interfaceNumber;
    uint16_t wValue;
    uint16_t wIndex;
};

class UVCControlAddressing : public ::testing::TestWithParam<Addressing> {};

// The setup packet of both directions: selector in wValue's high byte, unit over interface in
// wIndex, the length asked for in wLength, class request to an interface.
TEST_P(UVCControlAddressing, EncodesSetupPacketOfBothDirections)
{
    const Addressing a = GetParam();
    auto fake = std::make_shared<FakeUsbInterface>();
    fake->answer(UVCRequestCodes::getMaximum, a.selector, {0x01, 0x00});
    UVCControl control(fake, 2, static_cast<UVCCameraTerminal>(a.selector), a.unit, a.interfaceNumber);

    // The answer {0x01, 0x00}, read little-endian, is 1.
    EXPECT_EQ(control.getValue(UVCRequestCodes::getMaximum, 2), 1);
    EXPECT_TRUE(control.setValue(7, 2));

    ASSERT_EQ(fake->log.size(), 2u);
    const auto& read = fake->log[0];
    // 0xA1 is device-to-host, class, interface; 0x21 is the same with host-to-device.
    EXPECT_EQ(read.bmRequestType, 0xA1);
    EXPECT_EQ(read.bRequest, 0x83);
    EXPECT_EQ(read.wValue, a.wValue);
    EXPECT_EQ(read.wIndex, a.wIndex);
    EXPECT_EQ(read.wLength, 2);
    const auto& write = fake->log[1];
    EXPECT_EQ(write.bmRequestType, 0x21);
    EXPECT_EQ(write.bRequest, 0x01);
    EXPECT_EQ(write.wValue, a.wValue);
    EXPECT_EQ(write.wIndex, a.wIndex);
    EXPECT_EQ(write.wLength, 2);
}

// wIndex holds the unit in its high byte and the interface in its low byte: unit 2 with interface
// 3 gives 0x0203, and 255 with 255 gives 0xFFFF, the top of both ranges.
INSTANTIATE_TEST_SUITE_P(Addresses, UVCControlAddressing,
                         ::testing::Values(Addressing{0x0B, 1, 0, 0x0B00, 0x0100}, Addressing{0x02, 2, 3, 0x0200, 0x0203},
                                           Addressing{0x14, 255, 255, 0x1400, 0xFFFF},
                                           Addressing{0x01, 0, 0, 0x0100, 0x0000}));

TEST(UVCControl, EveryReadingRequestCarriesItsOwnCode)
{
    auto fake = std::make_shared<FakeUsbInterface>();
    UVCControl control(fake, 1, UVCProcessingUnit::brightness, 2, 0);
    const UVCRequestCodes reads[] = {UVCRequestCodes::getCurrent, UVCRequestCodes::getMinimum,
                                     UVCRequestCodes::getMaximum, UVCRequestCodes::getRessolution,
                                     UVCRequestCodes::getLength,  UVCRequestCodes::getInfo,
                                     UVCRequestCodes::getDefault};
    for (UVCRequestCodes code : reads)
        control.getValue(code, 1);
    // Exactly one request per read, in the same order, each carrying its own code.
    ASSERT_EQ(fake->log.size(), std::size(reads));
    for (size_t i = 0; i < std::size(reads); ++i)
        EXPECT_EQ(fake->log[i].bRequest, rawValue(reads[i]));
}

TEST(UVCControl, RequestTypePacksDirectionTypeAndRecipient)
{
    struct Case {
        int64_t direction, type, recipient;
        uint8_t expected;
    };
    // Direction keeps 1 bit at bit 7, type 2 bits at bits 5-6, and recipient 5 bits. So 1, 2, 2
    // gives 0x80|0x40|0x02 = 0xC2, and 3, 7, 0x3F gives 0xFF. 2, 4, 0x20 gives 0x00 because each
    // field is cut to its width before it is placed.
    const Case cases[] = {{1, 1, 1, 0xA1}, {0, 1, 1, 0x21}, {0, 0, 0, 0x00},
                          {1, 2, 2, 0xC2}, {3, 7, 0x3F, 0xFF}, {2, 4, 0x20, 0x00}};
    // requestType sends nothing, so a null interface is enough.
    UVCControl control(nullptr, 1, UVCCameraTerminal::scanningMode, 1, 0);
    for (const Case& c : cases)
        EXPECT_EQ(control.requestType(c.direction, c.type, c.recipient), c.expected)
            << c.direction << " " << c.type << " " << c.recipient;
}

// Values come off the wire as unsigned little-endian numbers, zero-extended; only the control
// kind knows whether they are signed.
TEST(UVCControl, ReadsZeroExtendedLittleEndian)
{
    struct Case {
        int64_t length;
        Bytes answer;
        int64_t expected;
    };
    // 0xFFC0 reads as 65472, not -64; only the 8-byte all-0xFF answer fills the whole int64 and so
    // reads as -1.
    const Case cases[] = {
        {2, {0xC0, 0xFF}, 65472},
        {1, {0xFF}, 255},
        {4, {0x01, 0x00, 0x00, 0x80}, 2147483649LL},
        {2, {0x34, 0x12}, 0x1234},
        {8, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, -1},
        {8, {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}, 0x0102030405060708LL},
        {4, {0x2A, 0x01}, 0}, // a short answer is a failed read: its high bytes are unknown, not 0
    };
    for (const Case& c : cases) {
        auto fake = std::make_shared<FakeUsbInterface>();
        fake->answer(UVCRequestCodes::getCurrent, 0x02, c.answer);
        UVCControl control(fake, c.length, UVCProcessingUnit::brightness, 2, 0);
        EXPECT_EQ(control.getValue(UVCRequestCodes::getCurrent, c.length), c.expected) << c.length;
        ASSERT_EQ(fake->log.size(), 1u);
        // The request asks for the full length even when the answer comes back short.
        EXPECT_EQ(fake->log[0].wLength, c.length);
    }
}

// SET_CUR carries the low-order bytes of the value's two's complement, little-endian.
TEST(UVCControl, WritesLowOrderBytesOfTwosComplement)
{
    struct Case {
        int64_t value;
        int64_t length;
        Bytes sent;
    };
    // -5 in two bytes is 0xFFFB; 0x1FF in one byte keeps only 0xFF.
    const Case cases[] = {
        {-5, 2, {0xFB, 0xFF}},
        {1, 1, {0x01}},
        {0x1FF, 1, {0xFF}},
        {65472, 2, {0xC0, 0xFF}},
        {0x12345678, 4, {0x78, 0x56, 0x34, 0x12}},
        {-1, 8, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {0x0102030405060708LL, 8, {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}},
    };
    for (const Case& c : cases) {
        auto fake = std::make_shared<FakeUsbInterface>();
        UVCControl control(fake, c.length, UVCProcessingUnit::brightness, 2, 0);
        EXPECT_TRUE(control.setValue(c.value, c.length));
        ASSERT_EQ(fake->log.size(), 1u);
        EXPECT_EQ(fake->log[0].data, c.sent) << c.value;
    }
}

TEST(UVCControl, FailedRequestsFoldIntoZeroAndFalseButReportWhy)
{
    for (UsbError error : {UsbError::Stall, UsbError::Timeout, UsbError::NoDevice, UsbError::Io}) {
        auto fake = std::make_shared<FakeUsbInterface>();
        fake->answer(UVCRequestCodes::getCurrent, 0x02, {0x05, 0x00});
        fake->refuse(UVCRequestCodes::getCurrent, 0x02, error);
        fake->refuse(UVCRequestCodes::setCurrent, 0x02, error);
        UVCControl control(fake, 2, UVCProcessingUnit::brightness, 2, 0);

        // getValue and setValue hide the error; readRequest returns it and overwrites the out
        // value, here 42, with 0.
        EXPECT_EQ(control.getValue(UVCRequestCodes::getCurrent, 2), 0);
        EXPECT_FALSE(control.setValue(3, 2));
        int64_t value = 42;
        EXPECT_EQ(control.readRequest(UVCRequestCodes::getCurrent, 2, value), error);
        EXPECT_EQ(value, 0);
        EXPECT_EQ(control.writeRequest(3, 2), error);
    }
}

TEST(UVCControl, CapabilityIsAnyNonZeroOneByteGetInfo)
{
    struct Case {
        std::optional<Bytes> info; // nullopt: the request stalls
        bool capable;
    };
    const Case cases[] = {{Bytes{0x03}, true}, {Bytes{0x01}, true}, {Bytes{0x0F}, true},
                          {Bytes{0x00}, false}, {std::nullopt, false}};
    for (const Case& c : cases) {
        auto fake = std::make_shared<FakeUsbInterface>();
        if (c.info)
            fake->answer(UVCRequestCodes::getInfo, 0x0B, *c.info);
        UVCControl control(fake, 2, UVCCameraTerminal::zoomAbsolute, 1, 0);
        EXPECT_FALSE(control.isCapable);
        EXPECT_TRUE(fake->log.empty()) << "the base constructor must not talk to the camera";
        // Starting from the opposite flag shows that checkCapability sets it either way: a stalled
        // GET_INFO or a 0 byte gives false, any non-zero byte true.
        control.isCapable = !c.capable;
        control.checkCapability();
        EXPECT_EQ(control.isCapable, c.capable);
        ASSERT_EQ(fake->log.size(), 1u);
        // 0x86 is GET_INFO, asked with one byte.
        EXPECT_EQ(fake->log[0].bRequest, 0x86);
        EXPECT_EQ(fake->log[0].wLength, 1);
    }
}

// A transport that cannot keep the interface claimed is opened for each request and closed
// after it, also after a refused request, so the next request can open it again.
TEST(UVCControl, OpensAndClosesAroundEveryRequestWhenTheTransportNeedsIt)
{
    auto fake = std::make_shared<FakeUsbInterface>();
    fake->openAroundRequest = true;
    fake->answer(UVCRequestCodes::getCurrent, 0x02, {0x07, 0x00});
    fake->refuse(UVCRequestCodes::setCurrent, 0x02);
    UVCControl control(fake, 2, UVCProcessingUnit::brightness, 2, 0);

    // The refused write still closes the interface, so the next read can open it again and
    // succeed.
    EXPECT_FALSE(control.setValue(1, 2));
    EXPECT_FALSE(fake->isOpen);
    EXPECT_EQ(control.getValue(UVCRequestCodes::getCurrent, 2), 7);
    EXPECT_FALSE(fake->isOpen);
    EXPECT_EQ(fake->calls, (std::vector<std::string>{"open", "request", "close", "open", "request", "close"}));
}

TEST(UVCControl, OpenAroundRequestFailsWhenOpenOrCloseFails)
{
    {
        auto fake = std::make_shared<FakeUsbInterface>();
        fake->openAroundRequest = true;
        // When open fails with Busy, the request is not sent and no close follows; readRequest
        // returns the open's error.
        fake->openResult = UsbError::Busy;
        fake->answer(UVCRequestCodes::getCurrent, 0x02, {0x07, 0x00});
        UVCControl control(fake, 2, UVCProcessingUnit::brightness, 2, 0);
        int64_t value = 0;
        EXPECT_EQ(control.readRequest(UVCRequestCodes::getCurrent, 2, value), UsbError::Busy);
        EXPECT_FALSE(control.setValue(1, 2));
        // Nothing was sent and nothing had to be closed.
        EXPECT_EQ(fake->calls, (std::vector<std::string>{"open", "open"}));
    }
    {
        auto fake = std::make_shared<FakeUsbInterface>();
        fake->openAroundRequest = true;
        // When close fails after a successful GET_CUR, the read still yields 0 and the write
        // false, and close was tried once for each request.
        fake->closeResult = UsbError::Io;
        fake->answer(UVCRequestCodes::getCurrent, 0x02, {0x07, 0x00});
        UVCControl control(fake, 2, UVCProcessingUnit::brightness, 2, 0);
        EXPECT_EQ(control.getValue(UVCRequestCodes::getCurrent, 2), 0);
        EXPECT_FALSE(control.setValue(1, 2));
        EXPECT_EQ(fake->closeCount, 2);
    }
}

// The descriptor walk leaves -1 for a unit it did not find; such an address (or a length the
// 8-byte value cannot hold) must never reach the camera, and every request answers its failure.
TEST(UVCControl, UnencodableAddressOrLengthSendsNothing)
{
    struct Case {
        int64_t unit;
        int64_t interfaceNumber;
        int64_t length;
    };
    // Unit and interface must fit 0 to 255 and the length 1 to 8; -1 is what the descriptor walk
    // leaves for a missing unit.
    const Case cases[] = {{-1, 0, 2}, {256, 0, 2}, {1, -1, 2}, {1, 256, 2},
                          {1, 0, 0},  {1, 0, 9},   {1, 0, -1}, {INT64_MAX, INT64_MIN, 2}};
    // Both transport modes are covered, so a bad address does not even open the interface.
    for (bool openAround : {false, true}) {
        for (const Case& c : cases) {
            auto fake = std::make_shared<FakeUsbInterface>();
            fake->openAroundRequest = openAround;
            fake->answer(UVCRequestCodes::getInfo, 0x0B, {0x03});
            fake->answer(UVCRequestCodes::getCurrent, 0x0B, {0x03, 0x00});
            UVCControl control(fake, 2, UVCCameraTerminal::zoomAbsolute, c.unit, c.interfaceNumber);
            EXPECT_EQ(control.getValue(UVCRequestCodes::getCurrent, c.length), 0);
            EXPECT_FALSE(control.setValue(1, c.length));
            control.checkCapability(); // length 1, but the address may still be unencodable
            if (c.unit != 1 || c.interfaceNumber != 0) {
                EXPECT_FALSE(control.isCapable);
                EXPECT_TRUE(fake->calls.empty()) << c.unit << " " << c.interfaceNumber << " " << c.length;
            } else {
                EXPECT_EQ(fake->log.size(), 1u) << "only the valid GET_INFO may go out";
            }
        }
    }
}

TEST(UVCControl, WithoutInterfaceObjectEveryRequestFails)
{
    // With a null interface every request fails as 0 or false instead of reaching a transport.
    UVCControl control(nullptr, 2, UVCProcessingUnit::brightness, 2, 0);
    EXPECT_EQ(control.getValue(UVCRequestCodes::getCurrent, 2), 0);
    EXPECT_FALSE(control.setValue(1, 2));
}

} // namespace
