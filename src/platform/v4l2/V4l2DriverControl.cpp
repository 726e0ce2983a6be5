#include "platform/v4l2/V4l2DriverControl.h"

#include "platform/v4l2/V4l2Interface.h"

#include <utility>

V4l2DriverControl::V4l2DriverControl(ControlInfo info, uint32_t id, std::shared_ptr<V4l2Ioctl> ioctl)
    : CameraControl(std::move(info)), m_id(id), m_ioctl(std::move(ioctl))
{
}

uint32_t V4l2DriverControl::flagsFromV4l2(uint32_t v4l2Flags)
{
    uint32_t flags = 0;
    if (v4l2Flags & V4L2_CTRL_FLAG_READ_ONLY)
        flags |= readOnly;
    if (v4l2Flags & V4L2_CTRL_FLAG_WRITE_ONLY)
        flags |= writeOnly;
    if (v4l2Flags & V4L2_CTRL_FLAG_INACTIVE)
        flags |= inactive;
    if (v4l2Flags & V4L2_CTRL_FLAG_GRABBED)
        flags |= grabbed;
    if (v4l2Flags & V4L2_CTRL_FLAG_DISABLED)
        flags |= disabled;
    if (v4l2Flags & V4L2_CTRL_FLAG_VOLATILE)
        flags |= volatileValue;
    return flags;
}

UsbError V4l2DriverControl::writable() const
{
    const uint32_t flags = currentFlags;
    if (flags & (readOnly | disabled))
        return UsbError::NotSupported;
    // The driver would answer EBUSY; a grabbed control is one to leave alone, not to try.
    if (flags & grabbed)
        return UsbError::Busy;
    return UsbError::Ok;
}

UsbError V4l2DriverControl::readValue(int64_t& value)
{
    V4l2ControlValue control{m_id, 0, isWide()};
    const UsbError result = V4l2Interface::errorFromErrno(m_ioctl->getControls(std::span(&control, 1)));
    if (result == UsbError::Ok) {
        // A bitmask's 32 bits are bits, not a signed number: bit 31 set is not a negative value
        // (the range's maximum, the bits that may be set, is given as unsigned too).
        value = info().type == ControlType::bitmask ? int64_t(uint32_t(control.value)) : control.value;
    }
    return result;
}

UsbError V4l2DriverControl::writeValue(int64_t& value)
{
    if (const UsbError refused = writable(); refused != UsbError::Ok)
        return refused;
    const V4l2ControlValue control{m_id, value, isWide()};
    if (const UsbError result = V4l2Interface::errorFromErrno(m_ioctl->setControls(std::span(&control, 1)));
        result != UsbError::Ok)
        return result;
    // The driver clamps a value outside the range and rounds it to the step rather than refusing
    // it: what it holds now is read back, so the cache shows the camera's value, not the wish.
    // A button or a step has no value to read, a write-only control none the driver gives.
    const ControlType type = info().type;
    if (type == ControlType::button || type == ControlType::relative || (currentFlags & writeOnly))
        return UsbError::Ok;
    int64_t taken = value;
    if (readValue(taken) == UsbError::Ok)
        value = taken;
    return UsbError::Ok;
}

UsbError V4l2DriverControl::readTextValue(QString& text)
{
    // The driver wants room for its longest text and the terminating zero.
    const auto size = static_cast<uint32_t>(std::max<int64_t>(info().maximum, 0) + 1);
    std::string read;
    const UsbError result = V4l2Interface::errorFromErrno(m_ioctl->getStringControl(m_id, size, read));
    if (result == UsbError::Ok)
        text = QString::fromUtf8(read);
    return result;
}

UsbError V4l2DriverControl::writeText(const QString& text)
{
    if (info().type != ControlType::string)
        return UsbError::NotSupported;
    if (const UsbError refused = writable(); refused != UsbError::Ok)
        return refused;
    // The driver counts bytes.
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() < info().minimum || bytes.size() > info().maximum)
        return UsbError::InvalidParam;
    const UsbError result =
        V4l2Interface::errorFromErrno(m_ioctl->setStringControl(m_id, std::string(bytes.constData(), bytes.size())));
    if (result == UsbError::Ok) {
        setText(text);
        hasKnownValue = true;
    }
    return result;
}

UsbError V4l2DriverControl::refreshFlags()
{
    v4l2_query_ext_ctrl query{};
    query.id = m_id;
    const UsbError result = V4l2Interface::errorFromErrno(m_ioctl->queryControl(query));
    if (result == UsbError::Ok)
        currentFlags = flagsFromV4l2(query.flags);
    return result;
}
