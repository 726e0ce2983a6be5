#pragma once

#include "platform/v4l2/V4l2Ioctl.h"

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
struct FakeV4l2Driver {
    struct Control {
        uint32_t type = V4L2_CTRL_TYPE_INTEGER;
        int64_t minimum = 0;
        int64_t maximum = 255;
        uint64_t step = 1;
        int64_t defaultValue = 0;
        uint32_t flags = 0;
        int64_t value = 0;
        std::set<uint32_t> menuItems; // for menus: the indices the driver offers
    };
    enum class Op { queryCapabilities, queryControl, queryMenu, getControls, setControls, requestBuffers };

    std::map<uint32_t, Control> controls;
    uint32_t deviceCaps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    std::string card; // what VIDIOC_QUERYCAP reports as the card name
    std::map<Op, int> failures; // an errno answered by every call of that kind
    std::vector<std::vector<V4l2ControlValue>> setCalls; // each setControls call's list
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
        const auto it = m_driver->controls.find(query.id);
        if (it == m_driver->controls.end())
            return EINVAL;
        const auto& c = it->second;
        query.type = c.type;
        query.minimum = c.minimum;
        query.maximum = c.maximum;
        query.step = c.step;
        query.default_value = c.defaultValue;
        query.flags = c.flags;
        return 0;
    }
    int queryMenu(v4l2_querymenu& menu) override
    {
        std::lock_guard lock(m_driver->mutex);
        if (int e = fail(FakeV4l2Driver::Op::queryMenu))
            return e;
        const auto it = m_driver->controls.find(menu.id);
        if (it == m_driver->controls.end() || !it->second.menuItems.count(menu.index))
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
            v.value = it->second.value;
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
            it->second.value = v.value;
        }
        // Like the kernel's control framework: every other subscribed node hears of it.
        for (const auto& v : values) {
            for (FakeV4l2Ioctl* node : m_driver->nodes)
                if (node != this)
                    node->queueControlEvent(v.id, V4L2_EVENT_CTRL_CH_VALUE, v.value);
        }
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

private:
    int fail(FakeV4l2Driver::Op op)
    {
        std::lock_guard lock(m_driver->mutex);
        ++m_driver->calls;
        if (m_driver->gone)
            return ENODEV;
        const auto it = m_driver->failures.find(op);
        return it == m_driver->failures.end() ? 0 : it->second;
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
