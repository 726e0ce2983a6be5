#pragma once

#include "support/CameraIoSettle.h"
#include "support/SettingsFixture.h"
#include "support/TestCameras.h"

#include "model/DevicesManager.h"
#include "platform/capture/CameraDiscovery.h"
#include "settings/ProfileManager.h"

#include <gtest/gtest.h>

#include <memory>

// A camera listing with fixed entries: simulated UVC cameras and cameras without UVC access.
class FixedDiscovery : public CameraDiscovery {
public:
    QList<PlatformCaptureDevice> devices() const override { return m_devices; }
    void add(const PlatformCaptureDevice& device) { m_devices.append(device); }

private:
    QList<PlatformCaptureDevice> m_devices;
};

// The application's model over a store file of the test's own: preferences, profiles, and a
// device manager over the cameras the test lists. The login items answer as told.
class ViewsFixture : public SettingsFixture {
protected:
    // A simulated camera (HD model) that opens as a UVC device.
    std::shared_ptr<SimulatedCamera> addCamera(const QString& uniqueID)
    {
        auto camera = TestCameras::make(TestCameras::hdModel(uniqueID));
        if (camera) {
            cameras.push_back(camera);
            discovery.add(camera->platformDevice());
        }
        return camera;
    }
    // A camera the listing reports but that has no reachable UVC device.
    void addCameraWithoutUVC(const QString& uniqueID)
    {
        discovery.add(PlatformCaptureDevice{QStringLiteral("Capture card %1").arg(uniqueID), uniqueID,
                                            QStringLiteral("no usb identity"), nullptr});
    }

    void start()
    {
        makeSettings();
        profileManager = std::make_unique<ProfileManager>(*store);
        manager = std::make_unique<DevicesManager>(discovery, *settings);
        // The cameras are probed on their own threads; the tests start from probed cameras.
        EXPECT_TRUE(settleCameraIo());
    }

    std::shared_ptr<CaptureDevice> device(const QString& uniqueID) const
    {
        for (const auto& d : manager->devices.get()) {
            if (d->avDevice && d->avDevice->uniqueID == uniqueID)
                return d;
        }
        ADD_FAILURE() << "no device " << uniqueID.toStdString();
        return nullptr;
    }
    void select(const QString& uniqueID) { manager->setSelectedDevice(device(uniqueID)); }

    FixedDiscovery discovery;
    std::vector<std::shared_ptr<SimulatedCamera>> cameras;
    std::unique_ptr<ProfileManager> profileManager;
    std::unique_ptr<DevicesManager> manager;
};
