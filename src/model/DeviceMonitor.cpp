#include "model/DeviceMonitor.h"

#include "model/CaptureDevice.h"
#include "settings/UserSettings.h"

#include <QPointer>

#include <chrono>
#include <cmath>

namespace {

void schedule(QTimer& timer, double seconds)
{
    if (!(seconds > 0))
        return;
    timer.start(std::chrono::milliseconds(std::llround(seconds * 1000.0)));
}

} // namespace

DeviceMonitor::DeviceMonitor(UserSettings& settings, QObject* parent) : QObject(parent)
{
    readTimer.setSingleShot(false);
    writeTimer.setSingleShot(false);
    connect(&readTimer, &QTimer::timeout, this, &DeviceMonitor::readFromDevice);
    connect(&writeTimer, &QTimer::timeout, this, &DeviceMonitor::writeToDevice);

    // The handlers must not keep a destroyed monitor alive or reach it: they hold it weakly.
    QPointer<DeviceMonitor> self(this);
    readCancellable = settings.readRate.subscribe([self](const RefreshSettingsRate& rate) {
        if (!self)
            return;
        self->readInterval = rawValue(rate);
        self->restartTimers();
    });
    writeCancellable = settings.writeRate.subscribe([self](const RefreshSettingsRate& rate) {
        if (!self)
            return;
        self->writeInterval = rawValue(rate);
        self->restartTimers();
    });
}

DeviceMonitor::~DeviceMonitor() = default;

void DeviceMonitor::restartTimers()
{
    readTimer.stop();
    writeTimer.stop();
    schedule(readTimer, readInterval);
    schedule(writeTimer, writeInterval);
}

void DeviceMonitor::setDevice(std::shared_ptr<CaptureDevice> device)
{
    lastDevice = std::move(device);
    restartTimers();
}

void DeviceMonitor::readFromDevice()
{
    // A tick may drop the last reference elsewhere; keep the camera alive for the whole tick.
    if (auto device = lastDevice)
        device->readValues();
}

void DeviceMonitor::writeToDevice()
{
    if (auto device = lastDevice)
        device->writeValues();
}
