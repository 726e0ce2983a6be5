#pragma once

#include "model/CaptureDevice.h"
#include "model/DeviceMonitor.h"
#include "platform/capture/CameraDiscovery.h"
#include "foundation/ObservableObject.h"
#include "foundation/Published.h"

#include <QList>
#include <QMetaObject>

#include <functional>
#include <memory>

class UserSettings;

// The attached cameras, in discovery order followed by connection order, and the user's choice
// among them. Remembers the choice in the preferences and hands it to the device monitor.
// objectWillChange is emitted before devices or the selection is assigned.
class DevicesManager : public ObservableObject {
    Q_OBJECT
public:
    // Creates the monitor, wraps every camera the discovery lists now, then selects the camera
    // whose unique id was stored as the last selection (if one is stored and attached).
    DevicesManager(CameraDiscovery& discovery, UserSettings& settings, QObject* parent = nullptr);
    ~DevicesManager() override;

    // The application's single instance, created on first use over the discovery configured with
    // setSharedDiscovery() (none configured: no cameras) and UserSettings::shared(). Never destroyed.
    static DevicesManager& shared();
    // Must be called before the first shared(); later calls are ignored.
    static void setSharedDiscovery(std::unique_ptr<CameraDiscovery> discovery);

    DeviceMonitor deviceMonitor;
    Published<QList<std::shared_ptr<CaptureDevice>>> devices;

    const std::shared_ptr<CaptureDevice>& selectedDevice() const;
    // Runs the selection hook with the new value before it is stored and published: a camera
    // other than the present one becomes the stored last selection (clearing the selection never
    // clears the preference), and in every case the monitor is handed the new value.
    void setSelectedDevice(std::shared_ptr<CaptureDevice> device);
    // Delivers the present selection at once, then every newly assigned one before it is stored.
    [[nodiscard]] Subscription subscribeSelectedDevice(std::function<void(const std::shared_ptr<CaptureDevice>&)> handler);

    // Follow cameras being plugged in and out (between these two calls).
    void addObservers();
    void removeObservers();

    // A camera was connected: appended to the list; the selection is left alone.
    void deviceAdded(const PlatformCaptureDevice& device);
    // A camera was disconnected: its entry leaves the list; if it was the selected camera the
    // selection becomes empty (the stored preference stays).
    void deviceRemoved(const PlatformCaptureDevice& device);

private:
    std::shared_ptr<CaptureDevice> makeDevice(const PlatformCaptureDevice& device);

    CameraDiscovery& m_discovery;
    UserSettings& m_settings;
    Published<std::shared_ptr<CaptureDevice>> m_selectedDevice;
    QMetaObject::Connection m_connectedConnection;
    QMetaObject::Connection m_disconnectedConnection;
};
