#include "platform/v4l2/V4l2Interface.h"

#include "platform/v4l2/V4l2ControlEnumerator.h"
#include "platform/v4l2/V4l2ControlEvents.h"

#include "platform/usb/UvcRequestCodes.h"

#include <array>
#include <cerrno>
#include <optional>

namespace {
// V4L2 auto-exposure menu index -> UVC auto-exposure mode bit (UVC 1.5, 4.2.2.1.2): the V4L2
// menu lists auto, manual, shutter priority, aperture priority.
constexpr std::array<uint8_t, 4> kExposureModeBits{0x02, 0x01, 0x04, 0x08};

std::optional<int64_t> exposureModeIndex(int64_t bitmap)
{
    for (std::size_t index = 0; index < kExposureModeBits.size(); ++index) {
        if (kExposureModeBits[index] == bitmap)
            return static_cast<int64_t>(index);
    }
    return std::nullopt;
}

uint8_t exposureModeBit(int64_t index)
{
    return index >= 0 && index < int64_t(kExposureModeBits.size()) ? kExposureModeBits[std::size_t(index)] : 0;
}

// Two's complement, little-endian, the low-order `length` bytes of the value.
void putLittleEndian(uint8_t* out, std::size_t length, int64_t value)
{
    for (std::size_t i = 0; i < length; ++i)
        out[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
}

int64_t getLittleEndian(const uint8_t* in, std::size_t length, bool signExtend)
{
    uint64_t value = 0;
    for (std::size_t i = 0; i < length; ++i)
        value |= uint64_t(in[i]) << (8 * i);
    if (signExtend && length < 8 && (in[length - 1] & 0x80))
        value |= ~uint64_t(0) << (8 * length);
    return static_cast<int64_t>(value);
}

void putPanTilt(uint8_t payload[8], int64_t pan, int64_t tilt)
{
    putLittleEndian(payload, 4, pan);
    putLittleEndian(payload + 4, 4, tilt);
}
} // namespace

V4l2Interface::V4l2Interface(std::shared_ptr<V4l2Ioctl> ioctl, VideoControlEntities entities, uint8_t interfaceNumber)
    : m_ioctl(std::move(ioctl)), m_entities(std::move(entities)), m_interfaceNumber(interfaceNumber)
{
}

std::shared_ptr<ControlChangeEvents> V4l2Interface::changeEvents()
{
    return std::make_shared<V4l2ControlEvents>(m_ioctl, m_entities);
}

UsbError V4l2Interface::errorFromErrno(int error)
{
    switch (error) {
    case 0:
        return UsbError::Ok;
    case ENODEV:
    case ENXIO:
    case ENOENT:
    case ESHUTDOWN:
        return UsbError::NoDevice;
    case ETIMEDOUT:
        return UsbError::Timeout;
    case EACCES:
    case EPERM:
        return UsbError::Access;
    case EBUSY:
        return UsbError::Busy;
    // The driver's readings of a stall: the control is unknown (EINVAL), the value out of range
    // (ERANGE), or the device's request error code was another refusal (EPIPE, EILSEQ, EREMOTE).
    case EINVAL:
    case ERANGE:
    case EPIPE:
    case EILSEQ:
    case EREMOTE:
        return UsbError::Stall;
    case ENOTTY:
        return UsbError::NotSupported;
    default:
        return UsbError::Io;
    }
}

UsbError V4l2Interface::controlRequest(UsbDevRequest& request)
{
    request.wLenDone = 0;
    const bool isGet = request.bmRequestType == UvcRequest::classInterfaceIn
        && request.bRequest >= UvcRequest::getCurrent && request.bRequest <= UvcRequest::getDefault;
    const bool isSet =
        request.bmRequestType == UvcRequest::classInterfaceOut && request.bRequest == UvcRequest::setCurrent;
    if (!isGet && !isSet)
        return UsbError::Stall;
    if ((request.wIndex & 0xFF) != m_interfaceNumber)
        return UsbError::Stall; // only the video-control interface is carried
    if (request.wLength == 0 || !request.pData)
        return UsbError::InvalidParam;

    const auto kind = m_entities.kindOf(static_cast<uint8_t>(request.wIndex >> 8));
    if (!kind)
        return UsbError::Stall;
    if (*kind == VideoControlEntities::Kind::extensionUnit)
        return extensionUnitRequest(static_cast<uint8_t>(request.wIndex >> 8), request);
    const V4l2ControlMapping* mapping = V4l2ControlMapping::find(*kind, static_cast<uint8_t>(request.wValue >> 8));
    if (!mapping)
        return UsbError::Stall;

    auto* data = static_cast<uint8_t*>(request.pData);
    if (isSet)
        return set(*mapping, data, request.wLength);
    return get(*mapping, request.bRequest, data, request.wLength, request.wLenDone);
}

UsbError V4l2Interface::extensionUnitRequest(uint8_t unit, UsbDevRequest& request)
{
    uvc_xu_control_query query{};
    query.unit = unit;
    query.selector = static_cast<uint8_t>(request.wValue >> 8);
    query.query = request.bRequest;
    query.size = request.wLength;
    query.data = static_cast<uint8_t*>(request.pData);
    switch (const int error = m_ioctl->extensionUnitQuery(query)) {
    case 0:
        // The driver moves exactly `size` bytes or fails the query.
        request.wLenDone = request.wLength;
        return UsbError::Ok;
    // The driver's refusals before anything reaches the camera, which would have stalled the
    // same request: no such control on the unit (ENOENT), a length other than the control's
    // (ENOBUFS), a request the control's GET_INFO does not allow (EBADRQC).
    case ENOENT:
    case ENOBUFS:
    case EBADRQC:
        return UsbError::Stall;
    default:
        return errorFromErrno(error);
    }
}

UsbError V4l2Interface::query(const V4l2ControlMapping& mapping, v4l2_query_ext_ctrl& first,
                              v4l2_query_ext_ctrl& second)
{
    first = {};
    first.id = mapping.controlId;
    if (const auto error = errorFromErrno(m_ioctl->queryControl(first)); error != UsbError::Ok)
        return error;
    second = {};
    if (mapping.secondControlId) {
        second.id = mapping.secondControlId;
        if (const auto error = errorFromErrno(m_ioctl->queryControl(second)); error != UsbError::Ok)
            return error;
    }
    // A control the driver lists as disabled is one the camera does not have.
    if ((first.flags | second.flags) & V4L2_CTRL_FLAG_DISABLED)
        return UsbError::Stall;
    return UsbError::Ok;
}

uint8_t V4l2Interface::offeredExposureModes(const v4l2_query_ext_ctrl& query)
{
    uint8_t modes = 0;
    for (int64_t index = std::max<int64_t>(query.minimum, 0);
         index <= std::min<int64_t>(query.maximum, int64_t(kExposureModeBits.size()) - 1); ++index) {
        v4l2_querymenu item{};
        item.id = query.id;
        item.index = static_cast<uint32_t>(index);
        if (m_ioctl->queryMenu(item) == 0)
            modes |= exposureModeBit(index);
    }
    return modes;
}

UsbError V4l2Interface::get(const V4l2ControlMapping& mapping, uint8_t bRequest, uint8_t* data, std::size_t length,
                            uint32_t& done)
{
    v4l2_query_ext_ctrl first{}, second{};
    if (const auto error = query(mapping, first, second); error != UsbError::Ok)
        return error;

    uint8_t payload[8] = {};
    std::size_t payloadLength = mapping.wireLength;
    const bool panTilt = mapping.conversion == V4l2ControlMapping::Conversion::panTilt;
    const bool exposureMode = mapping.conversion == V4l2ControlMapping::Conversion::exposureMode;

    // Answers one value of the query (minimum, maximum, ...) in the control's wire form.
    auto answer = [&](int64_t value, int64_t secondValue) {
        if (panTilt)
            putPanTilt(payload, value, secondValue);
        else if (exposureMode)
            putLittleEndian(payload, payloadLength, exposureModeBit(value));
        else
            putLittleEndian(payload, payloadLength, value);
    };

    switch (bRequest) {
    case UvcRequest::getInfo: {
        const uint32_t flags = first.flags | second.flags;
        uint8_t info = 0;
        if (!(flags & V4L2_CTRL_FLAG_WRITE_ONLY))
            info |= UvcRequest::infoSupportsGet;
        if (!(flags & V4L2_CTRL_FLAG_READ_ONLY))
            info |= UvcRequest::infoSupportsSet;
        if (flags & V4L2_CTRL_FLAG_INACTIVE)
            info |= UvcRequest::infoDisabledByAutoMode;
        if (flags & V4L2_CTRL_FLAG_VOLATILE)
            info |= UvcRequest::infoAutoUpdate;
        payload[0] = info;
        payloadLength = 1;
        break;
    }
    case UvcRequest::getLength:
        putLittleEndian(payload, 2, mapping.wireLength);
        payloadLength = 2;
        break;
    case UvcRequest::getMinimum:
    case UvcRequest::getMaximum:
        // The auto-exposure mode has no range, only the bitmap of supported modes (GET_RES).
        if (exposureMode)
            return UsbError::Stall;
        answer(bRequest == UvcRequest::getMinimum ? first.minimum : first.maximum,
               bRequest == UvcRequest::getMinimum ? second.minimum : second.maximum);
        break;
    case UvcRequest::getResolution:
        if (exposureMode)
            payload[0] = offeredExposureModes(first);
        else
            answer(int64_t(first.step), int64_t(second.step));
        break;
    case UvcRequest::getDefault:
        answer(first.default_value, second.default_value);
        break;
    case UvcRequest::getCurrent: {
        V4l2ControlValue values[2] = {{mapping.controlId, 0}, {mapping.secondControlId, 0}};
        const std::size_t count = mapping.secondControlId ? 2 : 1;
        if (const auto error = errorFromErrno(m_ioctl->getControls(std::span(values, count))); error != UsbError::Ok)
            return error;
        answer(values[0].value, values[1].value);
        break;
    }
    default:
        return UsbError::Stall;
    }

    const std::size_t n = std::min(length, payloadLength);
    std::copy(payload, payload + n, data);
    done = static_cast<uint32_t>(n);
    return UsbError::Ok;
}

UsbError V4l2Interface::set(const V4l2ControlMapping& mapping, const uint8_t* data, std::size_t length)
{
    // A SET_CUR of another length than the control's is a malformed request: a camera stalls it.
    if (length != mapping.wireLength)
        return UsbError::Stall;
    v4l2_query_ext_ctrl first{}, second{};
    if (const auto error = query(mapping, first, second); error != UsbError::Ok)
        return error;
    if ((first.flags | second.flags) & V4L2_CTRL_FLAG_READ_ONLY)
        return UsbError::Stall;

    // The driver clamps an out-of-range value where a camera refuses it; refuse it here, so the
    // caller learns what the camera would have told it.
    auto inRange = [](const v4l2_query_ext_ctrl& q, int64_t v) { return v >= q.minimum && v <= q.maximum; };

    V4l2ControlValue values[2] = {{mapping.controlId, 0}, {mapping.secondControlId, 0}};
    std::size_t count = 1;
    switch (mapping.conversion) {
    case V4l2ControlMapping::Conversion::plain:
        values[0].value = getLittleEndian(data, length, first.minimum < 0);
        if (!inRange(first, values[0].value))
            return UsbError::Stall;
        break;
    case V4l2ControlMapping::Conversion::exposureMode: {
        const auto index = exposureModeIndex(data[0]);
        if (!index || !inRange(first, *index))
            return UsbError::Stall;
        values[0].value = *index;
        break;
    }
    case V4l2ControlMapping::Conversion::panTilt:
        // Pan and tilt go in one call so the device receives one SET_CUR with both fields.
        values[0].value = getLittleEndian(data, 4, true);
        values[1].value = getLittleEndian(data + 4, 4, true);
        if (!inRange(first, values[0].value) || !inRange(second, values[1].value))
            return UsbError::Stall;
        count = 2;
        break;
    }
    return errorFromErrno(m_ioctl->setControls(std::span<const V4l2ControlValue>(values, count)));
}

std::vector<std::shared_ptr<CameraControl>> V4l2Interface::driverControls()
{
    std::vector<std::shared_ptr<CameraControl>> controls;
    for (auto& control : V4l2ControlEnumerator(m_ioctl).enumerate()) {
        // One that cannot be read (a write-only one, a button, one the driver refuses now)
        // stays without a known value.
        control->read();
        controls.push_back(std::move(control));
    }
    return controls;
}
