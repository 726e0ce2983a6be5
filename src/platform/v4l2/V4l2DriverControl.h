#pragma once

#include "controls/CameraControl.h"
#include "platform/v4l2/V4l2Ioctl.h"

#include <QString>

#include <cstdint>
#include <memory>

// One control the V4L2 driver offers by its own id (one the driver maps from a standard UVC
// control, one it maps from an extension unit, or one of a driver that is not UVC at all), read
// and written through the extended-control ioctls of the node the camera's transport holds.
//
// The driver describes the control (V4l2ControlEnumerator builds the description); this class
// only carries values: 64-bit controls in the request's 64-bit member, string controls as text
// of at most the driver's maximum length.
class V4l2DriverControl : public CameraControl {
public:
    V4l2DriverControl(ControlInfo info, uint32_t id, std::shared_ptr<V4l2Ioctl> ioctl);

    uint32_t id() const { return m_id; }

    // Sets a string control's text; on success the text cache holds it. A string longer than the
    // driver's maximum, or shorter than its minimum, is refused without a request.
    UsbError writeText(const QString& text) override;
    // Queries the control again: the driver changes its inactive and grabbed flags as automatic
    // modes and other programs' streams come and go.
    UsbError refreshFlags() override;

    // The driver's V4L2 flags as the flags a control keeps (disabled included, so the caller can
    // leave such a control out; update and slider, which only say how to show it, dropped).
    static uint32_t flagsFromV4l2(uint32_t v4l2Flags);

protected:
    UsbError readValue(int64_t& value) override;
    UsbError writeValue(int64_t& value) override;
    UsbError readTextValue(QString& text) override;

private:
    // What refuses a write before any request: a control read-only or held by another program.
    UsbError writable() const;
    bool isWide() const { return info().type == ControlType::integer64; }

    const uint32_t m_id;
    const std::shared_ptr<V4l2Ioctl> m_ioctl;
};
