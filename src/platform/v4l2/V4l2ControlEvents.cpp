#include "platform/v4l2/V4l2ControlEvents.h"

#include "platform/v4l2/V4l2ControlMapping.h"
#include "platform/v4l2/V4l2Interface.h"

#include <algorithm>

V4l2ControlEvents::V4l2ControlEvents(std::shared_ptr<V4l2Ioctl> ioctl, VideoControlEntities entities)
    : m_ioctl(std::move(ioctl)), m_entities(std::move(entities))
{
}

UsbError V4l2ControlEvents::follow(uint8_t unit, uint8_t selector)
{
    const auto kind = m_entities.kindOf(unit);
    const V4l2ControlMapping* mapping = kind ? V4l2ControlMapping::find(*kind, selector) : nullptr;
    if (!mapping)
        return UsbError::NotSupported;
    for (const uint32_t id : {mapping->controlId, mapping->secondControlId}) {
        if (!id || m_followed.count(id))
            continue;
        // No initial event: it would make the driver ask the camera for the value now, and the
        // caller has just read it.
        v4l2_event_subscription subscription{};
        subscription.type = V4L2_EVENT_CTRL;
        subscription.id = id;
        if (const int error = m_ioctl->subscribeEvent(subscription))
            return V4l2Interface::errorFromErrno(error);
        m_followed[id] = {unit, selector};
    }
    return UsbError::Ok;
}

UsbError V4l2ControlEvents::takeChanges(std::vector<Change>& changes)
{
    for (;;) {
        v4l2_event event{};
        const int error = m_ioctl->dequeueEvent(event);
        if (error == ENOENT)
            return UsbError::Ok;
        if (error)
            return V4l2Interface::errorFromErrno(error);
        if (event.type != V4L2_EVENT_CTRL || !(event.u.ctrl.changes & (V4L2_EVENT_CTRL_CH_VALUE | V4L2_EVENT_CTRL_CH_FLAGS)))
            continue;
        const auto followed = m_followed.find(event.id);
        if (followed == m_followed.end())
            continue;
        if (std::find(changes.begin(), changes.end(), followed->second) == changes.end())
            changes.push_back(followed->second);
    }
}
