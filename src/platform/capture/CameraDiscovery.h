#pragma once

#include "platform/capture/PlatformCaptureDevice.h"

#include <QList>
#include <QObject>

// Lists the attached cameras and reports cameras being plugged in and out. Signals are
// delivered on the thread that runs the user interface.
class CameraDiscovery : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The cameras attached now, in the backend's order.
    virtual QList<PlatformCaptureDevice> devices() const = 0;

signals:
    void deviceConnected(const PlatformCaptureDevice& device);
    void deviceDisconnected(const PlatformCaptureDevice& device);
};
