#pragma once

#include "controls/ControlInfo.h"
#include "platform/usb/UsbError.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>

// One control of one camera beyond the fifteen settings the Basic and Advanced tabs show,
// whatever its source: a standard UVC control or an extension-unit control reached by class
// requests, or a control the V4L2 driver offers by its own id.
//
// read/write/readText send requests and run on the camera's I/O thread only (like every request
// of the camera); they update the caches, which any thread may read. The description is fixed
// once the control is probed; only its flags change later (a control becomes inactive when an
// automatic mode is switched on), kept in currentFlags.
class CameraControl {
public:
    explicit CameraControl(ControlInfo info);
    virtual ~CameraControl() = default;
    CameraControl(const CameraControl&) = delete;
    CameraControl& operator=(const CameraControl&) = delete;

    const ControlInfo& info() const { return m_info; }
    const QString& name() const { return m_info.name; }

    // Reads the current value from the camera into the cache.
    UsbError read();
    // Sends `value`; on success the cache holds it (or what the camera gave back, for a source
    // that reads back).
    UsbError write(int64_t value);
    // Reads a string control's text into the text cache (NotSupported for other types).
    UsbError readText();
    // Sets a string control's text (NotSupported for other types and sources without text).
    virtual UsbError writeText(const QString& text)
    {
        (void)text;
        return UsbError::NotSupported;
    }
    // Asks the source again for the control's flags (inactive, grabbed), where it can tell.
    virtual UsbError refreshFlags() { return UsbError::Ok; }

    // The caches. A value never read nor written is not known and is never stored or sent back.
    std::atomic<int64_t> value{0};
    std::atomic<bool> hasKnownValue{false};
    std::atomic<uint32_t> currentFlags{0};
    QString text() const;

protected:
    // The source's requests; value and flags caches are kept by the callers above.
    virtual UsbError readValue(int64_t& value) = 0;
    // `value` holds the value to send; on success it holds what the camera has now (the same,
    // unless the source reads the control back).
    virtual UsbError writeValue(int64_t& value) = 0;
    virtual UsbError readTextValue(QString& text);
    void setText(const QString& text);

private:
    const ControlInfo m_info;
    mutable std::mutex m_textMutex;
    QString m_text;
};
