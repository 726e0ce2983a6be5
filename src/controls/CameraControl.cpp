#include "controls/CameraControl.h"

#include <utility>

CameraControl::CameraControl(ControlInfo info) : currentFlags(info.flags), m_info(std::move(info))
{
}

UsbError CameraControl::read()
{
    if (m_info.has(writeOnly) || m_info.type == ControlType::button || m_info.type == ControlType::relative)
        return UsbError::NotSupported;
    if (m_info.type == ControlType::string)
        return readText();
    int64_t read = 0;
    const UsbError result = readValue(read);
    if (result == UsbError::Ok) {
        value = read;
        hasKnownValue = true;
    }
    return result;
}

UsbError CameraControl::write(int64_t wanted)
{
    if (m_info.has(readOnly) || m_info.type == ControlType::string)
        return UsbError::NotSupported;
    int64_t taken = wanted;
    const UsbError result = writeValue(taken);
    // A button's or a relative step's value is an action, not a state to show again.
    if (result == UsbError::Ok && m_info.type != ControlType::button && m_info.type != ControlType::relative) {
        value = taken;
        hasKnownValue = true;
    }
    return result;
}

UsbError CameraControl::readText()
{
    if (m_info.type != ControlType::string)
        return UsbError::NotSupported;
    QString read;
    const UsbError result = readTextValue(read);
    if (result == UsbError::Ok) {
        setText(read);
        hasKnownValue = true;
    }
    return result;
}

UsbError CameraControl::readTextValue(QString&)
{
    return UsbError::NotSupported;
}

QString CameraControl::text() const
{
    std::lock_guard lock(m_textMutex);
    return m_text;
}

void CameraControl::setText(const QString& text)
{
    std::lock_guard lock(m_textMutex);
    m_text = text;
}
