#include "FakeUsbInterface.h"

#include <algorithm>
#include <cstring>

std::vector<uint8_t> littleEndian(int64_t value, int length)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < length; ++i)
        bytes.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i)));
    return bytes;
}

FakeUsbInterface::~FakeUsbInterface()
{
    if (m_releases)
        ++*m_releases;
}

void FakeUsbInterface::answer(UVCRequestCodes request, uint8_t selector, std::vector<uint8_t> bytes, int unit)
{
    m_answers[{rawValue(request), selector, unit}] = std::move(bytes);
}

void FakeUsbInterface::refuse(UVCRequestCodes request, uint8_t selector, UsbError error, int unit)
{
    m_refusals[{rawValue(request), selector, unit}] = error;
}

namespace {
// The entry for this unit, else the one for any unit.
template <typename Map>
auto lookUp(Map& map, uint8_t bRequest, uint8_t selector, int unit)
{
    auto found = map.find({bRequest, selector, unit});
    return found != map.end() ? found : map.find({bRequest, selector, FakeUsbInterface::kAnyUnit});
}
} // namespace

void FakeUsbInterface::clearScript()
{
    m_answers.clear();
    m_refusals.clear();
}

void FakeUsbInterface::integerControl(uint8_t selector, int length, int64_t minimum, int64_t maximum,
                                      int64_t resolution, int64_t defaultValue, int64_t current, int unit)
{
    answer(UVCRequestCodes::getInfo, selector, {0x03}, unit);
    answer(UVCRequestCodes::getMinimum, selector, littleEndian(minimum, length), unit);
    answer(UVCRequestCodes::getMaximum, selector, littleEndian(maximum, length), unit);
    answer(UVCRequestCodes::getRessolution, selector, littleEndian(resolution, length), unit);
    answer(UVCRequestCodes::getDefault, selector, littleEndian(defaultValue, length), unit);
    answer(UVCRequestCodes::getCurrent, selector, littleEndian(current, length), unit);
}

UsbError FakeUsbInterface::open()
{
    calls.push_back("open");
    ++openCount;
    if (openResult != UsbError::Ok)
        return openResult;
    isOpen = true;
    return UsbError::Ok;
}

UsbError FakeUsbInterface::close()
{
    calls.push_back("close");
    ++closeCount;
    isOpen = false;
    return closeResult;
}

UsbError FakeUsbInterface::controlRequest(UsbDevRequest& request)
{
    calls.push_back("request");
    Record record{request.bmRequestType, request.bRequest, request.wValue, request.wIndex, request.wLength, {},
                  UsbError::Ok};
    const auto selector = static_cast<uint8_t>(request.wValue >> 8);
    const int unit = request.wIndex >> 8;
    const bool toDevice = (request.bmRequestType & 0x80) == 0;
    const auto* data = static_cast<const uint8_t*>(request.pData);

    if (openAroundRequest && !isOpen)
        record.result = UsbError::NotOpen;
    else if (auto refusal = lookUp(m_refusals, request.bRequest, selector, unit); refusal != m_refusals.end())
        record.result = refusal->second;

    if (toDevice) {
        record.data.assign(data, data + request.wLength);
        if (record.result == UsbError::Ok)
            request.wLenDone = request.wLength;
    } else if (record.result == UsbError::Ok) {
        auto found = lookUp(m_answers, request.bRequest, selector, unit);
        if (found == m_answers.end()) {
            record.result = UsbError::Stall;
        } else {
            const size_t count = std::min<size_t>(found->second.size(), request.wLength);
            std::memcpy(request.pData, found->second.data(), count);
            request.wLenDone = static_cast<uint32_t>(count);
            record.data.assign(found->second.begin(), found->second.begin() + static_cast<std::ptrdiff_t>(count));
        }
    }
    log.push_back(record);
    return record.result;
}
