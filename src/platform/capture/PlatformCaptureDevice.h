#pragma once

#include "platform/capture/CaptureDeviceHandle.h"

#include <QMetaType>
#include <QString>

#include <memory>

// A camera as the platform's camera listing reports it: display name, an identifier that stays
// the same across connections and launches, the model identifier (from which the USB vendor and
// product IDs are taken), and the backend's own handle.
struct PlatformCaptureDevice {
    QString localizedName;
    QString uniqueID;
    QString modelID;
    std::shared_ptr<const CaptureDeviceHandle> handle;

    QString backend() const { return handle ? handle->backend() : QString(); }

    // Two entries stand for the same camera when one backend reports the same unique id.
    friend bool operator==(const PlatformCaptureDevice& a, const PlatformCaptureDevice& b)
    {
        return a.backend() == b.backend() && a.uniqueID == b.uniqueID;
    }
};

Q_DECLARE_METATYPE(PlatformCaptureDevice)
