#include "controls/UvcRequestControl.h"

#include "platform/usb/ClassRequest.h"

#include <cstdlib>
#include <utility>

namespace {
// Request codes (UVC 1.5, A.8).
constexpr uint8_t kSetCur = 0x01;
constexpr uint8_t kGetCur = 0x81;
constexpr uint8_t kGetMin = 0x82;
constexpr uint8_t kGetMax = 0x83;
constexpr uint8_t kGetRes = 0x84;
constexpr uint8_t kGetLen = 0x85;
constexpr uint8_t kGetInfo = 0x86;
constexpr uint8_t kGetDef = 0x87;

// GET_INFO bits (UVC 1.5, 4.1.2, Table 4-3).
constexpr uint8_t kInfoGet = 0x01;
constexpr uint8_t kInfoSet = 0x02;
constexpr uint8_t kInfoDisabledByAutoMode = 0x04;
constexpr uint8_t kInfoAutoUpdate = 0x08;

// wLength is 16 bits; no camera has a control anywhere near that long, and a data file that
// says otherwise is wrong.
constexpr int kLargestControl = 1024;

uint32_t flagsFromInfo(uint8_t info)
{
    uint32_t flags = 0;
    if (!(info & kInfoGet))
        flags |= writeOnly;
    if (!(info & kInfoSet))
        flags |= readOnly;
    if (info & kInfoDisabledByAutoMode)
        flags |= inactive;
    if (info & kInfoAutoUpdate)
        flags |= volatileValue;
    return flags;
}

bool isAction(ControlType type)
{
    return type == ControlType::button || type == ControlType::relative;
}
} // namespace

bool UvcWireLayout::isValid() const
{
    const auto fits = [&](int offset, int width) {
        return offset >= 0 && width >= 1 && width <= 64 && offset + width <= size * 8;
    };
    return size >= 1 && size <= kLargestControl && fits(bitOffset, bitWidth)
        && (speedBitOffset < 0 || fits(speedBitOffset, speedBitWidth));
}

UvcRequestControl::UvcRequestControl(ControlInfo info, std::shared_ptr<UsbInterface> interface, uint8_t unit,
                                     uint8_t selector, uint8_t interfaceNumber, UvcWireLayout layout)
    : CameraControl(std::move(info))
    , unit(unit)
    , selector(selector)
    , interfaceNumber(interfaceNumber)
    , layout(layout)
    , m_interface(std::move(interface))
{
}

int64_t UvcRequestControl::fieldValue(const std::vector<uint8_t>& bytes, int bitOffset, int bitWidth, bool isSigned)
{
    uint64_t bits = 0;
    for (int i = 0; i < bitWidth; ++i) {
        const int bit = bitOffset + i;
        const auto byte = static_cast<std::size_t>(bit / 8);
        if (byte < bytes.size() && (bytes[byte] >> (bit % 8)) & 1)
            bits |= uint64_t(1) << i;
    }
    if (isSigned && bitWidth < 64 && (bits >> (bitWidth - 1)) & 1)
        bits |= ~uint64_t(0) << bitWidth;
    return static_cast<int64_t>(bits);
}

void UvcRequestControl::putField(std::vector<uint8_t>& bytes, int bitOffset, int bitWidth, int64_t value)
{
    const auto bits = static_cast<uint64_t>(value);
    for (int i = 0; i < bitWidth; ++i) {
        const int bit = bitOffset + i;
        const auto byte = static_cast<std::size_t>(bit / 8);
        if (byte >= bytes.size())
            return;
        const auto mask = static_cast<uint8_t>(1u << (bit % 8));
        if ((bits >> i) & 1)
            bytes[byte] |= mask;
        else
            bytes[byte] &= static_cast<uint8_t>(~mask);
    }
}

UsbError UvcRequestControl::get(uint8_t bRequest, std::vector<uint8_t>& bytes)
{
    bytes.assign(static_cast<std::size_t>(layout.size), 0);
    ClassRequest request{true, bRequest, selector, unit, interfaceNumber, static_cast<uint16_t>(layout.size),
                         bytes.data()};
    return m_interface ? request.send(*m_interface) : UsbError::NotOpen;
}

UsbError UvcRequestControl::set(std::vector<uint8_t>& bytes)
{
    ClassRequest request{false, kSetCur, selector, unit, interfaceNumber, static_cast<uint16_t>(bytes.size()),
                         bytes.data()};
    return m_interface ? request.send(*m_interface) : UsbError::NotOpen;
}

UsbError UvcRequestControl::readValue(int64_t& value)
{
    std::vector<uint8_t> bytes;
    const UsbError result = get(kGetCur, bytes);
    if (result == UsbError::Ok)
        value = fieldValue(bytes, layout.bitOffset, layout.bitWidth, layout.isSigned);
    return result;
}

UsbError UvcRequestControl::writeValue(int64_t& value)
{
    std::vector<uint8_t> bytes(static_cast<std::size_t>(layout.size), 0);
    if (info().type == ControlType::relative) {
        // Direction in the value field (-1, 0, +1), the speed beside it: a stop is all zeros.
        putField(bytes, layout.bitOffset, layout.bitWidth, value > 0 ? 1 : value < 0 ? -1 : 0);
        if (layout.speedBitOffset >= 0)
            putField(bytes, layout.speedBitOffset, layout.speedBitWidth, std::llabs(value));
        return set(bytes);
    }
    const bool readModifyWrite = !layout.coversControl() && !(currentFlags & writeOnly);
    if (readModifyWrite) {
        // The other fields of the control keep what the camera holds: read it first.
        if (const UsbError read = get(kGetCur, bytes); read != UsbError::Ok)
            return read;
    }
    putField(bytes, layout.bitOffset, layout.bitWidth, value);
    if (const UsbError written = set(bytes); written != UsbError::Ok)
        return written;
    if (!readModifyWrite)
        return UsbError::Ok;
    // A shared control may take a field only in part (or not at all while another field forbids
    // it): what the camera holds now is the value to show.
    std::vector<uint8_t> back;
    if (get(kGetCur, back) == UsbError::Ok)
        value = fieldValue(back, layout.bitOffset, layout.bitWidth, layout.isSigned);
    return UsbError::Ok;
}

UsbError UvcRequestControl::refreshFlags()
{
    uint8_t infoByte = 0;
    ClassRequest request{true, kGetInfo, selector, unit, interfaceNumber, 1, &infoByte};
    const UsbError result = m_interface ? request.send(*m_interface) : UsbError::NotOpen;
    if (result != UsbError::Ok)
        return result;
    const uint32_t kept = currentFlags & ~uint32_t(inactive);
    currentFlags = kept | (flagsFromInfo(infoByte) & inactive);
    return UsbError::Ok;
}

std::shared_ptr<UvcRequestControl> UvcRequestControl::probe(ControlInfo info, std::shared_ptr<UsbInterface> interface,
                                                            uint8_t unit, uint8_t selector, uint8_t interfaceNumber,
                                                            UvcWireLayout layout, bool askLength, QString* why)
{
    const auto absent = [&](const QString& reason) -> std::shared_ptr<UvcRequestControl> {
        if (why)
            *why = reason;
        return nullptr;
    };
    if (!interface)
        return absent(QStringLiteral("no interface"));
    if (!layout.isValid())
        return absent(QStringLiteral("the value field does not fit the control's %1 bytes").arg(layout.size));

    uint8_t infoByte = 0;
    ClassRequest infoRequest{true, kGetInfo, selector, unit, interfaceNumber, 1, &infoByte};
    if (const UsbError result = infoRequest.send(*interface); result != UsbError::Ok)
        return absent(QStringLiteral("GET_INFO failed (%1)").arg(QString::fromLatin1(toString(result))));
    const uint32_t infoFlags = flagsFromInfo(infoByte);
    if ((infoFlags & writeOnly) && (infoFlags & readOnly))
        return absent(QStringLiteral("the camera supports neither GET nor SET"));
    if (isAction(info.type) && (infoFlags & readOnly))
        return absent(QStringLiteral("the camera does not take SET_CUR"));
    // A control without GET stays hidden unless it is an action, which is only ever written.
    if (!isAction(info.type) && (infoFlags & writeOnly))
        return absent(QStringLiteral("the camera does not answer GET_CUR"));

    if (askLength) {
        uint8_t length[2] = {0, 0};
        ClassRequest lengthRequest{true, kGetLen, selector, unit, interfaceNumber, 2, length};
        if (const UsbError result = lengthRequest.send(*interface); result != UsbError::Ok)
            return absent(QStringLiteral("GET_LEN failed (%1)").arg(QString::fromLatin1(toString(result))));
        const int answered = length[0] | (length[1] << 8);
        if (answered != layout.size)
            return absent(QStringLiteral("the camera's control has %1 bytes, not %2").arg(answered).arg(layout.size));
    }

    // The flags the source knows (a lock status is read-only whatever the camera says) stay.
    info.flags |= infoFlags;
    const bool relative = info.type == ControlType::relative;
    const bool ranged = info.type == ControlType::integer || info.type == ControlType::integer64 || relative;
    const int offset = relative ? layout.speedBitOffset : layout.bitOffset;
    const int width = relative ? layout.speedBitWidth : layout.bitWidth;
    const bool isSigned = !relative && layout.isSigned;
    const auto ask = [&](uint8_t code, int64_t& value) {
        std::vector<uint8_t> bytes(static_cast<std::size_t>(layout.size), 0);
        ClassRequest request{true, code, selector, unit, interfaceNumber, static_cast<uint16_t>(layout.size),
                             bytes.data()};
        if (request.send(*interface) != UsbError::Ok)
            return false;
        value = fieldValue(bytes, offset, width, isSigned);
        return true;
    };
    if (ranged && offset >= 0) {
        int64_t minimum = 0;
        int64_t maximum = 0;
        if (ask(kGetMin, minimum) && ask(kGetMax, maximum) && minimum <= maximum) {
            info.minimum = minimum;
            info.maximum = maximum;
        }
        int64_t step = 0;
        if (ask(kGetRes, step) && step > 0)
            info.step = step;
    }
    if (!isAction(info.type)) {
        int64_t defaultValue = 0;
        if (ask(kGetDef, defaultValue)) {
            info.defaultValue = defaultValue;
            info.hasDefault = true;
        }
    }
    auto control = std::make_shared<UvcRequestControl>(std::move(info), std::move(interface), unit, selector,
                                                       interfaceNumber, layout);
    if (!isAction(control->info().type))
        control->read();
    return control;
}

uint32_t UvcRequestControl::flagsFromInfo(uint8_t info)
{
    return ::flagsFromInfo(info);
}
