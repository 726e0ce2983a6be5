#pragma once

#include "controls/CameraControl.h"
#include "controls/ControlSet.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

// A further control over a value of its own, standing in for any source (a UVC unit, a V4L2
// driver, an extension unit). It keeps what was asked of it: reads counted, writes in a log shared
// by every control of one set (so the order across controls shows). Requests may run on the
// camera's I/O thread: everything here is guarded.
class FakeCameraControl : public CameraControl {
public:
    struct Log {
        mutable std::mutex mutex;
        QStringList writes; // "name=value" in the order sent
        QStringList taken() const
        {
            std::lock_guard lock(mutex);
            return writes;
        }
    };

    FakeCameraControl(ControlInfo info, int64_t held, std::shared_ptr<Log> log)
        : CameraControl(std::move(info)), held(held), m_log(std::move(log))
    {
    }

    std::atomic<int64_t> held; // what the camera holds
    std::atomic<int> reads{0};
    std::atomic<UsbError> readResult{UsbError::Ok};
    std::atomic<UsbError> writeResult{UsbError::Ok};
    // The camera keeps values to this range, as a camera that clamps does.
    std::optional<std::pair<int64_t, int64_t>> keepsTo;
    QString textHeld;

    UsbError writeText(const QString& text) override
    {
        {
            std::lock_guard lock(m_log->mutex);
            m_log->writes << QStringLiteral("%1='%2'").arg(name(), text);
        }
        if (writeResult != UsbError::Ok)
            return writeResult;
        setText(text);
        hasKnownValue = true;
        return UsbError::Ok;
    }

protected:
    UsbError readValue(int64_t& value) override
    {
        ++reads;
        if (readResult != UsbError::Ok)
            return readResult;
        value = held;
        return UsbError::Ok;
    }
    UsbError writeValue(int64_t& value) override
    {
        {
            std::lock_guard lock(m_log->mutex);
            m_log->writes << QStringLiteral("%1=%2").arg(name()).arg(value);
        }
        if (writeResult != UsbError::Ok)
            return writeResult;
        if (keepsTo)
            value = std::clamp(value, keepsTo->first, keepsTo->second);
        held = value;
        return UsbError::Ok;
    }
    UsbError readTextValue(QString& text) override
    {
        ++reads;
        text = textHeld;
        return UsbError::Ok;
    }

private:
    std::shared_ptr<Log> m_log;
};

// Builds a set of fake controls, each known to the camera with a value (`held`); the cache stays
// unknown until something reads or writes it, as after a probe that did not read.
class FakeControlSet {
public:
    std::shared_ptr<FakeCameraControl> add(const QString& name, ControlType type, int64_t held,
                                           const QString& group = QStringLiteral("image"))
    {
        ControlInfo info;
        info.name = name;
        info.label = name;
        info.group = group;
        info.type = type;
        info.minimum = type == ControlType::boolean ? 0 : -100;
        info.maximum = type == ControlType::boolean ? 1 : 100;
        if (type == ControlType::relative)
            info = withRange(info, 1, 7);
        return add(info, held);
    }
    std::shared_ptr<FakeCameraControl> add(const ControlInfo& info, int64_t held)
    {
        auto control = std::make_shared<FakeCameraControl>(info, held, log);
        controls.push_back(control);
        return control;
    }
    static ControlInfo withRange(ControlInfo info, int64_t minimum, int64_t maximum)
    {
        info.minimum = minimum;
        info.maximum = maximum;
        return info;
    }
    std::shared_ptr<ControlSet> set() const
    {
        return std::make_shared<ControlSet>(std::vector<std::shared_ptr<CameraControl>>(controls.begin(), controls.end()));
    }
    // Fills every readable cache as a probe that read the camera would.
    void readAll() const
    {
        for (const auto& control : controls)
            control->read();
    }

    std::shared_ptr<FakeCameraControl::Log> log = std::make_shared<FakeCameraControl::Log>();
    std::vector<std::shared_ptr<FakeCameraControl>> controls;
};
