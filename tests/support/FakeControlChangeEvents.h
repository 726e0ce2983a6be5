#pragma once

#include "platform/usb/ControlChangeEvents.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

// A driver's change reports in memory, for a camera whose transport has none of its own (the
// simulated camera): a test plays another program by changing the camera and reporting it here.
// Taken on the camera's I/O thread while the test reports from its own, hence the lock.
class FakeControlChangeEvents : public ControlChangeEvents {
public:
    FakeControlChangeEvents()
    {
        // Urgent data on a socket polls POLLPRI, as queued events do on a video node.
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_wake);
    }
    ~FakeControlChangeEvents() override
    {
        ::close(m_wake[0]);
        ::close(m_wake[1]);
    }
    FakeControlChangeEvents(const FakeControlChangeEvents&) = delete;
    FakeControlChangeEvents& operator=(const FakeControlChangeEvents&) = delete;

    UsbError follow(uint8_t unit, uint8_t selector) override
    {
        std::lock_guard lock(m_mutex);
        if (m_gone)
            return UsbError::NoDevice;
        m_followed.insert({unit, selector});
        return UsbError::Ok;
    }
    int descriptor() const override { return m_wake[1]; }
    UsbError takeChanges(std::vector<Change>& changes) override
    {
        std::lock_guard lock(m_mutex);
        ++m_takes;
        if (m_gone)
            return UsbError::NoDevice;
        for (const Change& c : m_queue)
            if (std::find(changes.begin(), changes.end(), c) == changes.end())
                changes.push_back(c);
        m_queue.clear();
        char byte;
        ::recv(m_wake[1], &byte, 1, MSG_OOB);
        return UsbError::Ok;
    }

    // Another program changed this control (a control nobody follows is not reported).
    void changedElsewhere(uint8_t unit, uint8_t selector)
    {
        std::lock_guard lock(m_mutex);
        if (!m_followed.count({unit, selector}))
            return;
        m_queue.push_back({unit, selector});
        ::send(m_wake[0], "!", 1, MSG_OOB);
    }
    void unplug()
    {
        std::lock_guard lock(m_mutex);
        m_gone = true;
        ::send(m_wake[0], "!", 1, MSG_OOB);
    }
    std::set<std::pair<uint8_t, uint8_t>> followed() const
    {
        std::lock_guard lock(m_mutex);
        return m_followed;
    }
    int takes() const
    {
        std::lock_guard lock(m_mutex);
        return m_takes;
    }

private:
    mutable std::mutex m_mutex;
    std::set<std::pair<uint8_t, uint8_t>> m_followed;
    std::vector<Change> m_queue;
    bool m_gone = false;
    int m_takes = 0;
    int m_wake[2] = {-1, -1};
};
