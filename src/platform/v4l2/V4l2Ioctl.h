#pragma once

#include <linux/uvcvideo.h>
#include <linux/videodev2.h>

#include <cerrno>
#include <cstdint>
#include <span>
#include <string>

// One control's id and value, as the extended-control ioctls carry them.
struct V4l2ControlValue {
    uint32_t id = 0;
    int64_t value = 0;
    // A 64-bit control: its value travels in the 64-bit member of the request. The driver reads
    // and writes only the 32-bit member of any other control, so the two must not be mixed up.
    bool wide = false;
};

// The few V4L2 ioctls the camera transport needs, on one opened video node. Every call returns
// 0 or the errno the driver answered with (never -1), so callers can tell a refused control
// (EINVAL, ERANGE, EACCES) from a vanished device (ENODEV). Tests put a fake driver here.
class V4l2Ioctl {
public:
    virtual ~V4l2Ioctl() = default;

    virtual int queryCapabilities(v4l2_capability& caps) = 0;
    // VIDIOC_QUERY_EXT_CTRL for query.id: an exact id, or with V4L2_CTRL_FLAG_NEXT_CTRL (and
    // V4L2_CTRL_FLAG_NEXT_COMPOUND) the next control after it, whose id the answer holds.
    virtual int queryControl(v4l2_query_ext_ctrl& query) = 0;
    virtual int queryMenu(v4l2_querymenu& menu) = 0;
    // Reads (writes) all given controls in one call, so a driver that packs several V4L2
    // controls into one device control exchanges that device control once.
    virtual int getControls(std::span<V4l2ControlValue> controls) = 0;
    virtual int setControls(std::span<const V4l2ControlValue> controls) = 0;
    // A string control's text, read into a buffer of `size` bytes (the driver's maximum length
    // and the terminating zero: a smaller buffer is refused with ENOSPC), and its setting.
    virtual int getStringControl(uint32_t id, uint32_t size, std::string& text) = 0;
    virtual int setStringControl(uint32_t id, const std::string& text) = 0;
    // VIDIOC_REQBUFS. With a count of 0 it asks for nothing and frees nothing another opener
    // holds: the driver answers EBUSY while another program owns the node's stream.
    virtual int requestBuffers(v4l2_requestbuffers& request) = 0;
    // UVCIOC_CTRL_QUERY: one UVC class request to an extension unit, which uvcvideo sends to the
    // camera as it is (unit, selector, request code, the data of `size` bytes). Needs no control
    // mapping: the kernel's mapping ioctl is on its way out, the raw query stays.
    virtual int extensionUnitQuery(uvc_xu_control_query& query) = 0;

    // Events of this opened node (VIDIOC_SUBSCRIBE_EVENT, VIDIOC_DQEVENT). The driver queues a
    // control's change for every opened node subscribed to it except the one that made it, so
    // what arrives here was changed elsewhere. Dequeuing never waits: ENOENT when none is queued.
    virtual int subscribeEvent(const v4l2_event_subscription& subscription)
    {
        (void)subscription;
        return ENOTTY;
    }
    virtual int dequeueEvent(v4l2_event& event)
    {
        (void)event;
        return ENOTTY;
    }
    // Polls POLLPRI while events are queued; -1 when there is nothing to poll.
    virtual int eventDescriptor() const { return -1; }
};

#include <QString>

#include <functional>
#include <memory>

// Opens the V4L2 layer of one video node: the ioctl object, or null with the errno in `error`.
using V4l2IoctlOpener = std::function<std::unique_ptr<V4l2Ioctl>(const QString& nodePath, int& error)>;
