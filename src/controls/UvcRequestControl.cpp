#include "controls/UvcRequestControl.h"

#include "platform/usb/ClassRequest.h"
#include "platform/usb/UvcRequestCodes.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {
// wLength is 16 bits; no camera has a control anywhere near that long, and a data file that
// says otherwise is wrong.
constexpr int kLargestControl = 1024;

uint32_t flagsFromInfo(uint8_t info)
{
    uint32_t flags = 0;
    if (!(info & UvcRequest::infoSupportsGet))
        flags |= writeOnly;
    if (!(info & UvcRequest::infoSupportsSet))
        flags |= readOnly;
    if (info & UvcRequest::infoDisabledByAutoMode)
        flags |= inactive;
    if (info & UvcRequest::infoAutoUpdate)
        flags |= volatileValue;
    return flags;
}

bool isAction(ControlType type)
{
    return type == ControlType::button || type == ControlType::relative;
}

// The bytes of one request, zeroed. A probe sends several requests for each of dozens of
// controls, so the common case costs no allocation: every standard control (pan/tilt, the
// widest, has 8 bytes) and most extension-unit controls fit in the object; only a wider
// extension-unit control takes the heap.
class ControlBytes {
public:
    explicit ControlBytes(int size) : m_size(static_cast<std::size_t>(size))
    {
        if (m_size > m_inline.size())
            m_wide.assign(m_size, 0);
    }
    std::span<uint8_t> bytes() { return {m_wide.empty() ? m_inline.data() : m_wide.data(), m_size}; }

private:
    std::size_t m_size;
    std::array<uint8_t, 8> m_inline{};
    std::vector<uint8_t> m_wide;
};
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

// A byte at a time rather than a bit at a time: a probe decodes four or five answers per control.
int64_t UvcRequestControl::fieldValue(std::span<const uint8_t> bytes, int bitOffset, int bitWidth, bool isSigned)
{
    uint64_t bits = 0;
    for (int done = 0; done < bitWidth;) {
        const int bit = bitOffset + done;
        const auto byte = static_cast<std::size_t>(bit / 8);
        const int shift = bit % 8;
        const int taken = std::min(8 - shift, bitWidth - done);
        if (byte < bytes.size())
            bits |= static_cast<uint64_t>((bytes[byte] >> shift) & ((1u << taken) - 1)) << done;
        done += taken;
    }
    if (isSigned && bitWidth < 64 && (bits >> (bitWidth - 1)) & 1)
        bits |= ~uint64_t(0) << bitWidth;
    return static_cast<int64_t>(bits);
}

void UvcRequestControl::putField(std::span<uint8_t> bytes, int bitOffset, int bitWidth, int64_t value)
{
    const auto bits = static_cast<uint64_t>(value);
    for (int done = 0; done < bitWidth;) {
        const int bit = bitOffset + done;
        const auto byte = static_cast<std::size_t>(bit / 8);
        if (byte >= bytes.size())
            return;
        const int shift = bit % 8;
        const int taken = std::min(8 - shift, bitWidth - done);
        const auto mask = static_cast<uint8_t>(((1u << taken) - 1) << shift);
        const auto part = static_cast<uint8_t>(((bits >> done) << shift) & mask);
        bytes[byte] = static_cast<uint8_t>((bytes[byte] & ~mask) | part);
        done += taken;
    }
}

UsbError UvcRequestControl::get(uint8_t bRequest, std::span<uint8_t> bytes)
{
    std::fill(bytes.begin(), bytes.end(), uint8_t(0));
    ClassRequest request{true, bRequest, selector, unit, interfaceNumber, static_cast<uint16_t>(bytes.size()),
                         bytes.data()};
    return m_interface ? request.send(*m_interface) : UsbError::NotOpen;
}

UsbError UvcRequestControl::set(std::span<uint8_t> bytes)
{
    ClassRequest request{false, UvcRequest::setCurrent, selector, unit, interfaceNumber,
                         static_cast<uint16_t>(bytes.size()), bytes.data()};
    return m_interface ? request.send(*m_interface) : UsbError::NotOpen;
}

UsbError UvcRequestControl::readValue(int64_t& value)
{
    ControlBytes buffer(layout.size);
    const UsbError result = get(UvcRequest::getCurrent, buffer.bytes());
    if (result == UsbError::Ok)
        value = fieldValue(buffer.bytes(), layout.bitOffset, layout.bitWidth, layout.isSigned);
    return result;
}

UsbError UvcRequestControl::writeValue(int64_t& value)
{
    ControlBytes buffer(layout.size);
    const std::span<uint8_t> bytes = buffer.bytes();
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
        if (const UsbError read = get(UvcRequest::getCurrent, bytes); read != UsbError::Ok)
            return read;
    }
    putField(bytes, layout.bitOffset, layout.bitWidth, value);
    if (const UsbError written = set(bytes); written != UsbError::Ok)
        return written;
    if (!readModifyWrite)
        return UsbError::Ok;
    // A shared control may take a field only in part (or not at all while another field forbids
    // it): what the camera holds now is the value to show.
    ControlBytes back(layout.size);
    if (get(UvcRequest::getCurrent, back.bytes()) == UsbError::Ok)
        value = fieldValue(back.bytes(), layout.bitOffset, layout.bitWidth, layout.isSigned);
    return UsbError::Ok;
}

UsbError UvcRequestControl::refreshFlags()
{
    uint8_t infoByte = 0;
    ClassRequest request{true, UvcRequest::getInfo, selector, unit, interfaceNumber, 1, &infoByte};
    const UsbError result = m_interface ? request.send(*m_interface) : UsbError::NotOpen;
    if (result != UsbError::Ok)
        return result;
    const uint32_t kept = currentFlags & ~uint32_t(inactive);
    currentFlags = kept | (flagsFromInfo(infoByte) & inactive);
    return UsbError::Ok;
}

std::optional<UvcRequestControl::Answers> UvcRequestControl::ask(UsbInterface& interface, uint8_t unit,
                                                                  uint8_t selector, uint8_t interfaceNumber,
                                                                  const UvcWireLayout& layout, ControlType type,
                                                                  bool askLength, QString* why)
{
    // The reason is text for a log or a skipped list: built only for a caller that wants it.
    const auto absent = [why](auto reason) -> std::optional<Answers> {
        if (why)
            *why = reason();
        return std::nullopt;
    };
    if (!layout.isValid()) {
        return absent(
            [&] { return QStringLiteral("the value field does not fit the control's %1 bytes").arg(layout.size); });
    }

    uint8_t infoByte = 0;
    ClassRequest infoRequest{true, UvcRequest::getInfo, selector, unit, interfaceNumber, 1, &infoByte};
    if (const UsbError result = infoRequest.send(interface); result != UsbError::Ok)
        return absent(
            [&] { return QStringLiteral("GET_INFO failed (%1)").arg(QString::fromLatin1(toString(result))); });
    Answers answers;
    answers.infoFlags = flagsFromInfo(infoByte);
    if ((answers.infoFlags & writeOnly) && (answers.infoFlags & readOnly))
        return absent([] { return QStringLiteral("the camera supports neither GET nor SET"); });
    if (isAction(type) && (answers.infoFlags & readOnly))
        return absent([] { return QStringLiteral("the camera does not take SET_CUR"); });
    // A control without GET stays hidden unless it is an action, which is only ever written.
    if (!isAction(type) && (answers.infoFlags & writeOnly))
        return absent([] { return QStringLiteral("the camera does not answer GET_CUR"); });

    if (askLength) {
        uint8_t length[2] = {0, 0};
        ClassRequest lengthRequest{true, UvcRequest::getLength, selector, unit, interfaceNumber, 2, length};
        if (const UsbError result = lengthRequest.send(interface); result != UsbError::Ok)
            return absent(
                [&] { return QStringLiteral("GET_LEN failed (%1)").arg(QString::fromLatin1(toString(result))); });
        const int answered = length[0] | (length[1] << 8);
        if (answered != layout.size) {
            return absent([&] {
                return QStringLiteral("the camera's control has %1 bytes, not %2").arg(answered).arg(layout.size);
            });
        }
    }

    const bool relative = type == ControlType::relative;
    const bool ranged = type == ControlType::integer || type == ControlType::integer64 || relative;
    const int offset = relative ? layout.speedBitOffset : layout.bitOffset;
    const int width = relative ? layout.speedBitWidth : layout.bitWidth;
    const bool isSigned = !relative && layout.isSigned;
    ControlBytes buffer(layout.size);
    const std::span<uint8_t> bytes = buffer.bytes();
    const auto request = [&](uint8_t code, int64_t& value) {
        std::fill(bytes.begin(), bytes.end(), uint8_t(0));
        ClassRequest ranging{true, code, selector, unit, interfaceNumber, static_cast<uint16_t>(bytes.size()),
                             bytes.data()};
        if (ranging.send(interface) != UsbError::Ok)
            return false;
        value = fieldValue(bytes, offset, width, isSigned);
        return true;
    };
    if (ranged && offset >= 0) {
        int64_t minimum = 0;
        int64_t maximum = 0;
        if (request(UvcRequest::getMinimum, minimum) && request(UvcRequest::getMaximum, maximum)
            && minimum <= maximum) {
            answers.hasRange = true;
            answers.minimum = minimum;
            answers.maximum = maximum;
        }
        int64_t step = 0;
        if (request(UvcRequest::getResolution, step) && step > 0)
            answers.step = step;
    }
    if (!isAction(type))
        answers.hasDefault = request(UvcRequest::getDefault, answers.defaultValue);
    return answers;
}

std::shared_ptr<UvcRequestControl> UvcRequestControl::describe(ControlInfo info, const Answers& answers,
                                                               std::shared_ptr<UsbInterface> interface, uint8_t unit,
                                                               uint8_t selector, uint8_t interfaceNumber,
                                                               const UvcWireLayout& layout)
{
    // The flags the source knows (a lock status is read-only whatever the camera says) stay; a
    // range or default the camera did not give keeps the description's.
    info.flags |= answers.infoFlags;
    if (answers.hasRange) {
        info.minimum = answers.minimum;
        info.maximum = answers.maximum;
    }
    if (answers.step > 0)
        info.step = answers.step;
    if (answers.hasDefault) {
        info.defaultValue = answers.defaultValue;
        info.hasDefault = true;
    }
    auto control = std::make_shared<UvcRequestControl>(std::move(info), std::move(interface), unit, selector,
                                                       interfaceNumber, layout);
    if (!isAction(control->info().type))
        control->read();
    return control;
}

std::shared_ptr<UvcRequestControl> UvcRequestControl::probe(ControlInfo info, std::shared_ptr<UsbInterface> interface,
                                                            uint8_t unit, uint8_t selector, uint8_t interfaceNumber,
                                                            UvcWireLayout layout, bool askLength, QString* why)
{
    if (!interface) {
        if (why)
            *why = QStringLiteral("no interface");
        return nullptr;
    }
    const auto answers = ask(*interface, unit, selector, interfaceNumber, layout, info.type, askLength, why);
    if (!answers)
        return nullptr;
    return describe(std::move(info), *answers, std::move(interface), unit, selector, interfaceNumber, layout);
}

uint32_t UvcRequestControl::flagsFromInfo(uint8_t info)
{
    return ::flagsFromInfo(info);
}
