// libFuzzer target for the V4L2 transport's answers: what the kernel driver reports for a
// control (range, step, default, flags, menu entries, current values, errno) is the camera's
// word, so none of it is trusted. The fuzzer plays the driver and sends a series of UVC
// requests through the transport; it checks that an answer never claims more bytes than were
// asked for or than the control has, that no byte past the answer is touched, that GET_INFO
// carries only the four defined bits, and that the driver is never asked to set a value
// outside the range it reported.
#include "FuzzInput.h"

#include "platform/v4l2/V4l2Interface.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kErrnos[] = {0, 0, 0, 0, EINVAL, ERANGE, EACCES, ENODEV, ETIMEDOUT, EBUSY, EIO, ENOTTY, EPIPE};

int takeErrno(FuzzInput& in)
{
    return kErrnos[in.take<uint8_t>() % (sizeof(kErrnos) / sizeof(kErrnos[0]))];
}

class FuzzedDriver : public V4l2Ioctl {
public:
    explicit FuzzedDriver(FuzzInput& in) : m_in(in) {}

    int queryCapabilities(v4l2_capability& caps) override
    {
        caps = {};
        return takeErrno(m_in);
    }
    int queryControl(v4l2_query_ext_ctrl& query) override
    {
        const uint32_t id = query.id;
        query.minimum = m_in.take<int64_t>() >> (m_in.take<uint8_t>() % 64);
        query.maximum = m_in.take<int64_t>() >> (m_in.take<uint8_t>() % 64);
        query.step = m_in.take<uint64_t>() >> (m_in.take<uint8_t>() % 64);
        query.default_value = m_in.take<int64_t>();
        query.flags = m_in.take<uint32_t>();
        const int error = takeErrno(m_in);
        if (error == 0)
            m_ranges[id] = {query.minimum, query.maximum};
        return error;
    }
    int queryMenu(v4l2_querymenu& menu) override
    {
        menu.name[0] = 0;
        return (m_in.take<uint8_t>() & 1) ? 0 : EINVAL;
    }
    int getControls(std::span<V4l2ControlValue> controls) override
    {
        for (auto& control : controls)
            control.value = m_in.take<int64_t>();
        return takeErrno(m_in);
    }
    int setControls(std::span<const V4l2ControlValue> controls) override
    {
        for (const auto& control : controls) {
            const auto range = m_ranges.find(control.id);
            // The transport checks the range the driver reported before it sets anything.
            if (range == m_ranges.end() || control.value < range->second.first || control.value > range->second.second)
                std::abort();
        }
        return takeErrno(m_in);
    }
    // Whatever text the driver sends back, cut at the size the transport allowed for.
    int getStringControl(uint32_t, uint32_t size, std::string& text) override
    {
        text.assign(m_in.take<uint8_t>() % (size == 0 ? 1 : size), 'x');
        return takeErrno(m_in);
    }
    int setStringControl(uint32_t, const std::string&) override { return takeErrno(m_in); }
    int requestBuffers(v4l2_requestbuffers& request) override
    {
        request.count = 0;
        return takeErrno(m_in);
    }
    // The camera's answer to a raw extension-unit query: whatever bytes, exactly `size` of them.
    int extensionUnitQuery(uvc_xu_control_query& query) override
    {
        if (query.size == 0 || !query.data)
            std::abort(); // the transport refuses an empty data stage before asking the driver
        for (std::size_t i = 0; i < query.size; ++i)
            query.data[i] = m_in.take<uint8_t>();
        return takeErrno(m_in);
    }

private:
    FuzzInput& m_in;
    std::map<uint32_t, std::pair<int64_t, int64_t>> m_ranges;
};

constexpr uint8_t kRequests[] = {0x01, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x00, 0xFF};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    VideoControlEntities entities;
    entities.add(1, VideoControlEntities::Kind::inputTerminal);
    entities.add(2, VideoControlEntities::Kind::processingUnit);
    entities.add(3, VideoControlEntities::Kind::other);
    entities.add(4, VideoControlEntities::Kind::extensionUnit);
    entities.setInterfaceNumber(0);
    auto driver = std::make_shared<FuzzedDriver>(in);
    V4l2Interface transport(driver, entities, 0);

    for (int n = 0; n < 32 && !in.empty(); ++n) {
        const uint8_t bRequest = kRequests[in.take<uint8_t>() % sizeof(kRequests)];
        UsbDevRequest request;
        request.bmRequestType = bRequest == 0x01 ? 0x21 : 0xA1;
        if (in.take<uint8_t>() == 0xFF)
            request.bmRequestType = in.take<uint8_t>();
        request.bRequest = bRequest;
        const uint8_t selector = in.take<uint8_t>() % 0x20;
        const uint8_t entity = in.take<uint8_t>() % 5;
        request.wValue = static_cast<uint16_t>(selector << 8);
        request.wIndex = static_cast<uint16_t>(entity << 8 | (in.take<uint8_t>() % 8 == 0 ? 1 : 0));
        request.wLength = in.take<uint8_t>() % 17;
        // Exactly wLength bytes, then a guard the transport must never write.
        std::vector<uint8_t> buffer(request.wLength + 4, 0xA5);
        for (std::size_t i = 0; i < request.wLength; ++i)
            buffer[i] = in.take<uint8_t>();
        request.pData = request.wLength ? buffer.data() : nullptr;

        const UsbError error = transport.controlRequest(request);

        if (static_cast<int>(error) < 0 || static_cast<int>(error) > static_cast<int>(UsbError::NotSupported))
            std::abort();
        // Only an extension unit's raw answer may be longer than a standard control's 8 bytes.
        const bool raw = entity == 4 && (request.wIndex & 0xFF) == 0;
        if (request.wLenDone > request.wLength || (!raw && request.wLenDone > 8))
            std::abort();
        if (error != UsbError::Ok && request.wLenDone != 0)
            std::abort();
        for (std::size_t i = request.wLength; i < buffer.size(); ++i) {
            if (buffer[i] != 0xA5)
                std::abort();
        }
        if (!raw && error == UsbError::Ok && bRequest == 0x86 && request.wLenDone == 1 && (buffer[0] & 0xF0))
            std::abort();
    }
    return 0;
}
