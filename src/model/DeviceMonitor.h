#pragma once

#include "foundation/Subscription.h"

#include <QObject>
#include <QTimer>

#include <memory>

class CaptureDevice;
class UserSettings;

// Keeps the selected camera and the application in step with two independent repeating timers:
// the read timer re-reads the values a camera may change by itself, the write timer pushes every
// cached value again. Their periods follow the preferences readRate and writeRate; a period of 0
// means that timer does not run. Either timer fires first one period after it was (re)started.
class DeviceMonitor : public QObject {
    Q_OBJECT
public:
    // Subscribes to both rates at once; the subscriptions deliver the stored rates immediately,
    // so the timers run at the stored periods from here on (ticks do nothing until a device is
    // set).
    explicit DeviceMonitor(UserSettings& settings, QObject* parent = nullptr);
    ~DeviceMonitor() override;

    // Active exactly while its interval is above 0. Stopping a timer is its invalidation.
    QTimer readTimer;
    QTimer writeTimer;
    double readInterval = 0; // seconds
    double writeInterval = 0;
    std::shared_ptr<CaptureDevice> lastDevice;
    Subscription readCancellable;
    Subscription writeCancellable;

    // Stops both timers and starts each again whose interval is above 0, each with a fresh period.
    void restartTimers();
    // The camera both timers act on from now on (may be none); restarts the timers.
    void setDevice(std::shared_ptr<CaptureDevice> device);
    // Timer actions: act on whichever camera lastDevice holds at the tick.
    void readFromDevice();
    void writeToDevice();
};
