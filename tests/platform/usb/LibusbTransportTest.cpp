#include "platform/usb/LibusbContext.h"
#include "platform/usb/LibusbError.h"
#include "platform/usb/UsbDeviceLocator.h"

#include <libusb.h>

#include <gtest/gtest.h>

namespace {

struct ErrorCase {
    int libusbCode;
    UsbError expected;
};

class LibusbErrorMappingTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(LibusbErrorMappingTest, MapsToTheTransportReason)
{
    EXPECT_EQ(usbErrorFromLibusb(GetParam().libusbCode), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Codes, LibusbErrorMappingTest,
                         ::testing::Values(ErrorCase{LIBUSB_SUCCESS, UsbError::Ok},
                                           ErrorCase{8, UsbError::Ok}, // a byte count
                                           ErrorCase{LIBUSB_ERROR_PIPE, UsbError::Stall},
                                           ErrorCase{LIBUSB_ERROR_NO_DEVICE, UsbError::NoDevice},
                                           ErrorCase{LIBUSB_ERROR_TIMEOUT, UsbError::Timeout},
                                           ErrorCase{LIBUSB_ERROR_ACCESS, UsbError::Access},
                                           ErrorCase{LIBUSB_ERROR_BUSY, UsbError::Busy},
                                           ErrorCase{LIBUSB_ERROR_INVALID_PARAM, UsbError::InvalidParam},
                                           ErrorCase{LIBUSB_ERROR_NOT_FOUND, UsbError::InvalidParam},
                                           ErrorCase{LIBUSB_ERROR_OVERFLOW, UsbError::Overflow},
                                           ErrorCase{LIBUSB_ERROR_NOT_SUPPORTED, UsbError::NotSupported},
                                           ErrorCase{LIBUSB_ERROR_IO, UsbError::Io},
                                           ErrorCase{LIBUSB_ERROR_INTERRUPTED, UsbError::Io},
                                           ErrorCase{LIBUSB_ERROR_NO_MEM, UsbError::Io},
                                           ErrorCase{LIBUSB_ERROR_OTHER, UsbError::Io},
                                           ErrorCase{-1000, UsbError::Io}),
                         [](const auto& info) {
                             std::string name = "code" + std::to_string(info.param.libusbCode < 0 ? -info.param.libusbCode
                                                                                                  : info.param.libusbCode);
                             for (char c : std::string(toString(info.param.expected)))
                                 if (std::isalnum(static_cast<unsigned char>(c)))
                                     name += c;
                             return name;
                         });

TEST(LibusbContext, IsSharedWhileInUse)
{
    auto first = LibusbContext::shared();
    ASSERT_TRUE(first) << "libusb starts without a USB bus";
    EXPECT_EQ(LibusbContext::shared(), first);
    EXPECT_NE(first->get(), nullptr);
}

// Where no such device is attached (here: no USB bus at all) the lookup answers null, quietly.
TEST(UsbDeviceLocator, FindsNothingQuietlyWhenNoDeviceMatches)
{
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    auto device = openFirstUsbDevice(0xFFFF, 0xFFFF);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(device, nullptr);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
}

} // namespace
