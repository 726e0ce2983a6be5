#include "UVC/UVCControl.h"

#include "platform/usb/ClassRequest.h"

#include <array>
#include <utility>

namespace {

// bmRequestType fields (USB 2.0, 9.3.1).
constexpr int64_t kDeviceToHost = 1;
constexpr int64_t kHostToDevice = 0;
constexpr int64_t kClassRequest = 1;
constexpr int64_t kRecipientInterface = 1;

// A request's value travels in one 64-bit buffer, so no control value is longer than 8 bytes.
constexpr int64_t kValueBufferSize = 8;
using ValueBuffer = std::array<uint8_t, kValueBufferSize>;

// UVC values are little-endian on the wire (UVC 1.5, 2.4.4). Packing is written out byte by
// byte so the wire order does not depend on the host's.
ValueBuffer littleEndianBytes(int64_t value)
{
    const auto bits = static_cast<uint64_t>(value);
    ValueBuffer buffer{};
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<uint8_t>(bits >> (8 * i));
    return buffer;
}

// The first `length` bytes as an unsigned little-endian number: never sign-extended, since only
// the control's own kind knows whether its value is signed.
int64_t littleEndianValue(const ValueBuffer& buffer, int64_t length)
{
    uint64_t bits = 0;
    for (int64_t i = 0; i < length; ++i)
        bits |= static_cast<uint64_t>(buffer[static_cast<size_t>(i)]) << (8 * i);
    return static_cast<int64_t>(bits);
}

bool fitsInByte(int64_t value)
{
    return value >= 0 && value <= 0xFF;
}

} // namespace

UVCControl::UVCControl(std::shared_ptr<UsbInterface> interface, int64_t size, Selector selector, int64_t unit,
                       int64_t interfaceNumber)
    : interface(std::move(interface))
    , uvcSize(size)
    , uvcSelector(selector.selectorValue())
    , uvcUnit(unit)
    , uvcInterface(interfaceNumber)
{
}

uint8_t UVCControl::requestType(int64_t direction, int64_t type, int64_t recipient) const
{
    return static_cast<uint8_t>(((direction & 1) << 7) | ((type & 3) << 5) | (recipient & 0x1F));
}

// The descriptor walk leaves an ID at -1 when the camera has no such unit; such an address cannot
// be put on the wire, so the request fails without reaching the camera. The request itself
// (addressing, open-around, a short answer failing) is the one every class request shares.
UsbError UVCControl::sendRequest(uint8_t bmRequestType, uint8_t bRequest, int64_t length, void* data)
{
    if (!interface || !fitsInByte(uvcSelector) || !fitsInByte(uvcUnit) || !fitsInByte(uvcInterface)
        || length < 1 || length > kValueBufferSize)
        return UsbError::InvalidParam;
    const ClassRequest request{(bmRequestType & 0x80) != 0,
                               bRequest,
                               static_cast<uint8_t>(uvcSelector),
                               static_cast<uint8_t>(uvcUnit),
                               static_cast<uint8_t>(uvcInterface),
                               static_cast<uint16_t>(length),
                               data};
    return request.send(*interface);
}

UsbError UVCControl::readRequest(UVCRequestCodes request, int64_t length, int64_t& value)
{
    value = 0;
    if (request == UVCRequestCodes::setCurrent)
        return UsbError::InvalidParam;
    ValueBuffer buffer{};
    const UsbError result = sendRequest(requestType(kDeviceToHost, kClassRequest, kRecipientInterface),
                                        rawValue(request), length, buffer.data());
    if (result == UsbError::Ok)
        value = littleEndianValue(buffer, length);
    if (request == UVCRequestCodes::getCurrent)
        currentReadTimedOut = result == UsbError::Timeout;
    return result;
}

UsbError UVCControl::writeRequest(int64_t value, int64_t length)
{
    ValueBuffer buffer = littleEndianBytes(value);
    return sendRequest(requestType(kHostToDevice, kClassRequest, kRecipientInterface),
                       rawValue(UVCRequestCodes::setCurrent), length, buffer.data());
}

int64_t UVCControl::getValue(UVCRequestCodes request, int64_t length)
{
    int64_t value = 0;
    readRequest(request, length, value);
    return value;
}

bool UVCControl::setValue(int64_t value, int64_t length)
{
    return writeRequest(value, length) == UsbError::Ok;
}

// The bits of the GET_INFO answer (UVC 1.5, 4.1.2: GET/SET supported, disabled by an automatic
// mode, ...) are not told apart: a camera that answers anything non-zero has the control.
void UVCControl::checkCapability()
{
    infoBits = static_cast<uint8_t>(getValue(UVCRequestCodes::getInfo, 1));
    isCapable = infoBits != 0;
}
