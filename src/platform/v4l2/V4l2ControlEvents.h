#pragma once

#include "platform/usb/ControlChangeEvents.h"
#include "platform/v4l2/V4l2Ioctl.h"
#include "platform/v4l2/VideoControlEntities.h"

#include <cstdint>
#include <map>
#include <memory>

// Control events of the kernel's UVC driver (V4L2_EVENT_CTRL), on the same opened node that
// carries the camera's control requests: the driver then leaves out the changes this process
// made itself, and what arrives was changed by another program or by the camera. A value or a
// flag (inactive under an automatic mode, read-only) counts as a change; a new range does not.
class V4l2ControlEvents : public ControlChangeEvents {
public:
    V4l2ControlEvents(std::shared_ptr<V4l2Ioctl> ioctl, VideoControlEntities entities);

    UsbError follow(uint8_t unit, uint8_t selector) override;
    int descriptor() const override { return m_ioctl->eventDescriptor(); }
    UsbError takeChanges(std::vector<Change>& changes) override;

private:
    std::shared_ptr<V4l2Ioctl> m_ioctl;
    VideoControlEntities m_entities;
    // The UVC control behind each V4L2 control followed (pan and tilt both lead to one).
    std::map<uint32_t, Change> m_followed;
};
