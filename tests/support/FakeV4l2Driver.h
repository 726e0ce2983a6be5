#pragma once

#include "platform/v4l2/V4l2Ioctl.h"

#include <linux/videodev2.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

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

    Control& add(uint32_t id, Control control) { return controls[id] = control; }
    Control& add(uint32_t id) { return controls[id] = Control(); }
};

class FakeV4l2Ioctl : public V4l2Ioctl {
public:
    explicit FakeV4l2Ioctl(std::shared_ptr<FakeV4l2Driver> driver) : m_driver(std::move(driver)) {}

    int queryCapabilities(v4l2_capability& caps) override
    {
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
        if (int e = fail(FakeV4l2Driver::Op::queryMenu))
            return e;
        const auto it = m_driver->controls.find(menu.id);
        if (it == m_driver->controls.end() || !it->second.menuItems.count(menu.index))
            return EINVAL;
        return 0;
    }
    int getControls(std::span<V4l2ControlValue> values) override
    {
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
        m_driver->setCalls.emplace_back(values.begin(), values.end());
        if (int e = fail(FakeV4l2Driver::Op::setControls))
            return e;
        for (const auto& v : values) {
            const auto it = m_driver->controls.find(v.id);
            if (it == m_driver->controls.end())
                return EINVAL;
            it->second.value = v.value;
        }
        return 0;
    }

    int requestBuffers(v4l2_requestbuffers&) override { return fail(FakeV4l2Driver::Op::requestBuffers); }

private:
    int fail(FakeV4l2Driver::Op op)
    {
        ++m_driver->calls;
        const auto it = m_driver->failures.find(op);
        return it == m_driver->failures.end() ? 0 : it->second;
    }

    std::shared_ptr<FakeV4l2Driver> m_driver;
};
