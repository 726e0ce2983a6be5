#pragma once

#include "platform/v4l2/V4l2Ioctl.h"

#include <linux/usb/video.h>
#include <linux/videodev2.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class FakeV4l2Ioctl;

// A V4L2 driver in memory: the controls it offers, their values, and errors to answer with.
// Several V4l2Ioctl objects (opened nodes) share one driver.
//
// It answers as the kernel's control framework does where callers depend on it: the walk with
// V4L2_CTRL_FLAG_NEXT_CTRL lists plain controls, V4L2_CTRL_FLAG_NEXT_COMPOUND compound ones
// (arrays, types from V4L2_CTRL_COMPOUND_TYPES), both together every control; a 32-bit control's
// value travels in 32 bits; integer values are clamped to the range; a read-only control refuses a
// write with EACCES, a grabbed one with EBUSY; a string needs room for its longest text.
struct FakeV4l2Driver {
    struct Control {
        uint32_t type = V4L2_CTRL_TYPE_INTEGER;
        int64_t minimum = 0;
        int64_t maximum = 255;
        uint64_t step = 1;
        int64_t defaultValue = 0;
        uint32_t flags = 0;
        int64_t value = 0;
        std::set<uint32_t> menuItems; // for menus: the indices the driver offers (nameless)
        std::string name;
        std::map<uint32_t, std::string> menuNames;  // named menu entries, by index
        std::map<uint32_t, int64_t> menuValues;     // integer menu entries, by index
        uint32_t elems = 1;
        uint32_t nrOfDims = 0;
        std::string text; // a string control's value
    };
    enum class Op {
        queryCapabilities,
        queryControl,
        queryMenu,
        getControls,
        setControls,
        requestBuffers,
        getString,
        setString,
        extensionUnitQuery
    };
    // An errno answered by every call of a kind once `after` calls of that kind have succeeded.
    struct LaterFailure {
        int after = 0;
        int error = 0;
    };
    // A control of an extension unit, answered through the raw query as uvcvideo does: a length
    // other than the control's is refused with ENOBUFS, a request GET_INFO does not allow with
    // EBADRQC, an unknown unit or selector with ENOENT.
    struct ExtensionControl {
        uint8_t info = 0x03; // GET and SET
        std::vector<uint8_t> current, minimum, maximum, resolution, defaultValue;
    };
    // One raw query as the driver received it (the data after a SET, before a GET's answer).
    struct ExtensionQuery {
        uint8_t unit = 0;
        uint8_t selector = 0;
        uint8_t query = 0;
        uint16_t size = 0;
        std::vector<uint8_t> data;
    };

    std::map<uint32_t, Control> controls;
    uint32_t deviceCaps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    std::string card; // what VIDIOC_QUERYCAP reports as the card name
    std::map<Op, int> failures; // an errno answered by every call of that kind
    std::map<Op, LaterFailure> laterFailures;
    std::map<Op, int> succeeded; // calls of each kind answered without a failure set above
    std::vector<std::vector<V4l2ControlValue>> setCalls; // each setControls call's list
    std::vector<std::pair<uint32_t, std::string>> stringSetCalls;
    std::map<std::pair<uint8_t, uint8_t>, ExtensionControl> extensionControls; // by (unit, selector)
    std::vector<ExtensionQuery> extensionQueries;
    int calls = 0;
    // Every call of every opened node holds it: a test plays another program on its own thread
    // while the camera's I/O thread uses the node.
    std::recursive_mutex mutex;
    // The opened nodes, for control events; and whether the device is gone (unplugged): every
    // call then answers ENODEV and every node polls ready, as the kernel's nodes do.
    std::vector<FakeV4l2Ioctl*> nodes;
    bool gone = false;

    Control& add(uint32_t id, Control control) { return controls[id] = control; }
    Control& add(uint32_t id) { return controls[id] = Control(); }
    // The camera unplugged: every node's next call answers ENODEV and its events wake the poller.
    inline void unplug();
};

class FakeV4l2Ioctl : public V4l2Ioctl {
public:
    explicit FakeV4l2Ioctl(std::shared_ptr<FakeV4l2Driver> driver) : m_driver(std::move(driver))
    {
        std::lock_guard lock(m_driver->mutex);
        m_driver->nodes.push_back(this);
        // A socket pair stands for the node's poll: urgent data on it polls POLLPRI, as queued
        // events do on a video node.
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_wake);
    }
    ~FakeV4l2Ioctl() override
    {
        std::lock_guard lock(m_driver->mutex);
        std::erase(m_driver->nodes, this);
        ::close(m_wake[0]);
        ::close(m_wake[1]);
    }
    FakeV4l2Ioctl(const FakeV4l2Ioctl&) = delete;
    FakeV4l2Ioctl& operator=(const FakeV4l2Ioctl&) = delete;

    int queryCapabilities(v4l2_capability& caps) override
    {
        std::lock_guard lock(m_driver->mutex);
        if (int e = fail(FakeV4l2Driver::Op::queryCapabilities))
            return e;
        caps = {};
        std::strcpy(reinterpret_cast<char*>(caps.driver), "fake");
        std::strncpy(reinterpret_cast<char*>(caps.card), m_driver->card.c_str(), sizeof caps.card - 1);
        caps.capabilities = m_driver->deviceCaps | V4L2_CAP_DEVICE_CAPS;
        caps.device_caps = m_driver->deviceCaps;
        return 0;
    }
    int queryControl(v4l2_query_ext_ctrl& query) override
    {
        std::lock_guard lock(m_driver->mutex);
        if (int e = fail(FakeV4l2Driver::Op::queryControl))
            return e;
        constexpr uint32_t next = V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND;
        auto it = m_driver->controls.end();
        if (query.id & next) {
            const bool plain = query.id & V4L2_CTRL_FLAG_NEXT_CTRL;
            const bool compound = query.id & V4L2_CTRL_FLAG_NEXT_COMPOUND;
            for (it = m_driver->controls.upper_bound(query.id & ~next); it != m_driver->controls.end(); ++it) {
                const bool isCompound = it->second.nrOfDims > 0 || it->second.type >= V4L2_CTRL_COMPOUND_TYPES;
                if (isCompound ? compound : plain)
                    break;
            }
        } else {
            it = m_driver->controls.find(query.id);
        }
        if (it == m_driver->controls.end())
            return EINVAL;
        const auto& c = it->second;
        query.id = it->first;
        query.type = c.type;
        std::strncpy(query.name, c.name.c_str(), sizeof query.name - 1);
        query.minimum = c.minimum;
        query.maximum = c.maximum;
        query.step = c.step;
        query.default_value = c.defaultValue;
        query.flags = c.flags;
        query.elems = c.elems;
        query.nr_of_dims = c.nrOfDims;
        query.elem_size = c.type == V4L2_CTRL_TYPE_STRING ? uint32_t(c.maximum + 1)
                                                          : (c.type == V4L2_CTRL_TYPE_INTEGER64 ? 8 : 4);
        return 0;
    }
    int queryMenu(v4l2_querymenu& menu) override
    {
        std::lock_guard lock(m_driver->mutex);
        if (int e = fail(FakeV4l2Driver::Op::queryMenu))
            return e;
        const auto it = m_driver->controls.find(menu.id);
        if (it == m_driver->controls.end())
            return EINVAL;
        const auto& c = it->second;
        if (const auto named = c.menuNames.find(menu.index); named != c.menuNames.end())
            std::strncpy(reinterpret_cast<char*>(menu.name), named->second.c_str(), sizeof menu.name - 1);
        else if (const auto value = c.menuValues.find(menu.index); value != c.menuValues.end())
            menu.value = value->second;
        else if (!c.menuItems.count(menu.index))
            return EINVAL;
        return 0;
    }
    int getControls(std::span<V4l2ControlValue> values) override
    {
        std::lock_guard lock(m_driver->mutex);
        if (int e = fail(FakeV4l2Driver::Op::getControls))
            return e;
        for (auto& v : values) {
            const auto it = m_driver->controls.find(v.id);
            if (it == m_driver->controls.end())
                return EINVAL;
            if (it->second.flags & V4L2_CTRL_FLAG_WRITE_ONLY)
                return EACCES;
            v.value = v.wide ? it->second.value : int32_t(it->second.value);
        }
        return 0;
    }
    int setControls(std::span<const V4l2ControlValue> values) override
    {
        std::lock_guard lock(m_driver->mutex);
        m_driver->setCalls.emplace_back(values.begin(), values.end());
        if (int e = fail(FakeV4l2Driver::Op::setControls))
            return e;
        for (const auto& v : values) {
            const auto it = m_driver->controls.find(v.id);
            if (it == m_driver->controls.end())
                return EINVAL;
            auto& c = it->second;
            if (c.flags & V4L2_CTRL_FLAG_READ_ONLY)
                return EACCES;
            if (c.flags & V4L2_CTRL_FLAG_GRABBED)
                return EBUSY;
            const int64_t sent = v.wide ? v.value : int32_t(v.value);
            const bool clamped = c.type == V4L2_CTRL_TYPE_INTEGER || c.type == V4L2_CTRL_TYPE_INTEGER64;
            c.value = clamped ? std::clamp(sent, c.minimum, c.maximum) : sent;
        }
        // Like the kernel's control framework: every other subscribed node hears of it.
        for (const auto& v : values) {
            for (FakeV4l2Ioctl* node : m_driver->nodes)
                if (node != this)
                    node->queueControlEvent(v.id, V4L2_EVENT_CTRL_CH_VALUE, v.value);
        }
        return 0;
    }
    int getStringControl(uint32_t id, uint32_t size, std::string& text) override
    {
        if (int e = fail(FakeV4l2Driver::Op::getString))
            return e;
        const auto it = m_driver->controls.find(id);
        if (it == m_driver->controls.end() || it->second.type != V4L2_CTRL_TYPE_STRING)
            return EINVAL;
        if (size < it->second.maximum + 1)
            return ENOSPC;
        text = it->second.text;
        return 0;
    }
    int setStringControl(uint32_t id, const std::string& text) override
    {
        m_driver->stringSetCalls.emplace_back(id, text);
        if (int e = fail(FakeV4l2Driver::Op::setString))
            return e;
        const auto it = m_driver->controls.find(id);
        if (it == m_driver->controls.end() || it->second.type != V4L2_CTRL_TYPE_STRING)
            return EINVAL;
        auto& c = it->second;
        if (c.flags & V4L2_CTRL_FLAG_READ_ONLY)
            return EACCES;
        if (int64_t(text.size()) < c.minimum || int64_t(text.size()) > c.maximum)
            return ERANGE;
        c.text = text;
        return 0;
    }

    int subscribeEvent(const v4l2_event_subscription& subscription) override
    {
        std::lock_guard lock(m_driver->mutex);
        if (m_driver->gone)
            return ENODEV;
        if (subscription.type != V4L2_EVENT_CTRL || !m_driver->controls.count(subscription.id))
            return EINVAL;
        m_subscribed.insert(subscription.id);
        return 0;
    }
    int dequeueEvent(v4l2_event& event) override
    {
        std::lock_guard lock(m_driver->mutex);
        if (m_driver->gone)
            return ENODEV;
        if (m_events.empty())
            return ENOENT;
        event = m_events.front();
        m_events.pop_front();
        if (m_events.empty()) {
            char byte;
            ::recv(m_wake[1], &byte, 1, MSG_OOB);
        }
        return 0;
    }
    int eventDescriptor() const override { return m_wake[1]; }

    // A change made where no node sees it made (the camera's automatic mode, or flags): queued
    // for this node if it subscribed to the control.
    void queueControlEvent(uint32_t id, uint32_t changes, int64_t value = 0)
    {
        std::lock_guard lock(m_driver->mutex);
        if (!m_subscribed.count(id))
            return;
        v4l2_event event{};
        event.type = V4L2_EVENT_CTRL;
        event.id = id;
        event.u.ctrl.changes = changes;
        event.u.ctrl.value = static_cast<int32_t>(value);
        m_events.push_back(event);
        wake();
    }
    std::size_t subscriptions() const
    {
        std::lock_guard lock(m_driver->mutex);
        return m_subscribed.size();
    }
    bool isSubscribed(uint32_t id) const
    {
        std::lock_guard lock(m_driver->mutex);
        return m_subscribed.count(id) > 0;
    }
    void wake() { ::send(m_wake[0], "!", 1, MSG_OOB); }

    int requestBuffers(v4l2_requestbuffers&) override { return fail(FakeV4l2Driver::Op::requestBuffers); }

    int extensionUnitQuery(uvc_xu_control_query& query) override
    {
        const bool isSet = query.query == UVC_SET_CUR;
        m_driver->extensionQueries.push_back(
            {query.unit, query.selector, query.query, query.size,
             isSet ? std::vector<uint8_t>(query.data, query.data + query.size) : std::vector<uint8_t>()});
        if (int e = fail(FakeV4l2Driver::Op::extensionUnitQuery))
            return e;
        const auto it = m_driver->extensionControls.find({query.unit, query.selector});
        if (it == m_driver->extensionControls.end())
            return ENOENT;
        auto& c = it->second;
        const auto answer = [&](const std::vector<uint8_t>& bytes) {
            if (query.size != bytes.size())
                return ENOBUFS;
            std::copy(bytes.begin(), bytes.end(), query.data);
            return 0;
        };
        switch (query.query) {
        case UVC_GET_LEN:
            return answer({static_cast<uint8_t>(c.current.size()), static_cast<uint8_t>(c.current.size() >> 8)});
        case UVC_GET_INFO:
            return answer({c.info});
        case UVC_GET_CUR:
            return (c.info & 0x01) ? answer(c.current) : EBADRQC;
        case UVC_GET_MIN:
            return c.minimum.empty() ? EPIPE : answer(c.minimum);
        case UVC_GET_MAX:
            return c.maximum.empty() ? EPIPE : answer(c.maximum);
        case UVC_GET_RES:
            return c.resolution.empty() ? EPIPE : answer(c.resolution);
        case UVC_GET_DEF:
            return c.defaultValue.empty() ? EPIPE : answer(c.defaultValue);
        case UVC_SET_CUR:
            if (!(c.info & 0x02))
                return EBADRQC;
            if (query.size != c.current.size())
                return ENOBUFS;
            std::copy(query.data, query.data + query.size, c.current.begin());
            return 0;
        default:
            return EINVAL;
        }
    }

private:
    int fail(FakeV4l2Driver::Op op)
    {
        std::lock_guard lock(m_driver->mutex);
        ++m_driver->calls;
        if (m_driver->gone)
            return ENODEV;
        if (const auto it = m_driver->failures.find(op); it != m_driver->failures.end())
            return it->second;
        if (const auto later = m_driver->laterFailures.find(op);
            later != m_driver->laterFailures.end() && m_driver->succeeded[op] >= later->second.after)
            return later->second.error;
        ++m_driver->succeeded[op];
        return 0;
    }

    std::shared_ptr<FakeV4l2Driver> m_driver;
    std::set<uint32_t> m_subscribed;
    std::deque<v4l2_event> m_events;
    int m_wake[2] = {-1, -1};
};

void FakeV4l2Driver::unplug()
{
    std::lock_guard lock(mutex);
    gone = true;
    for (FakeV4l2Ioctl* node : nodes)
        node->wake();
}
