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

// The attached cameras, in discovery order followed by connection order, and the choice among
// them. Remembers the user's choice in the preferences and hands every choice to the device
// monitor. objectWillChange is emitted before devices or the selection is assigned.
//
// While cameras are attached one of them is chosen: a window showing a grey box beside a list of
// cameras leaves a newcomer wondering what is wrong. The remembered camera when it is attached,
// otherwise the first one. Such an automatic choice is not remembered, so the remembered camera
// is chosen again when it comes back, unless the user has picked another camera meanwhile.
class DevicesManager : public ObservableObject {
    Q_OBJECT
public:
    // Creates the monitor, wraps every camera the discovery lists now, then selects the camera
    // whose unique id was stored as the last selection (if one is stored and attached), otherwise
    // the first camera listed.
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
    // The user's choice. Runs the selection hook with the new value before it is stored and
    // published: a camera other than the present one, or the one chosen automatically so far,
    // becomes the stored last selection (clearing the selection never clears the preference), and
    // in every case the monitor is handed the new value.
    void setSelectedDevice(std::shared_ptr<CaptureDevice> device);
    // Whether the present selection was made by the manager rather than by the user (also true
    // while nothing is selected).
    bool selectionIsAutomatic() const { return m_automaticSelection; }
    // Delivers the present selection at once, then every newly assigned one before it is stored.
    [[nodiscard]] Subscription subscribeSelectedDevice(std::function<void(const std::shared_ptr<CaptureDevice>&)> handler);

    // Follow cameras being plugged in and out (between these two calls).
    void addObservers();
    void removeObservers();

    // A camera was connected: appended to the list. It is selected when nothing is, and when it
    // is the remembered camera and the present selection was made automatically.
    void deviceAdded(const PlatformCaptureDevice& device);
    // A camera was disconnected: its entry leaves the list; if it was the selected camera the
    // first remaining camera is selected automatically, or none (the stored preference stays).
    void deviceRemoved(const PlatformCaptureDevice& device);

private:
    std::shared_ptr<CaptureDevice> makeDevice(const PlatformCaptureDevice& device);
    bool isRemembered(const std::shared_ptr<CaptureDevice>& device) const;
    // A selection the user did not make: the preference keeps the camera the user chose last.
    void selectAutomatically(std::shared_ptr<CaptureDevice> device);
    void select(std::shared_ptr<CaptureDevice> device, bool automatic);

    CameraDiscovery& m_discovery;
    UserSettings& m_settings;
    Published<std::shared_ptr<CaptureDevice>> m_selectedDevice;
    bool m_automaticSelection = true;
    QMetaObject::Connection m_connectedConnection;
    QMetaObject::Connection m_disconnectedConnection;
};
