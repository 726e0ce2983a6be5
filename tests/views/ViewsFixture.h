#pragma once

#include "ViewCameras.h"
#include "support/CameraIoSettle.h"

#include "model/DevicesManager.h"
#include "platform/capture/CameraDiscovery.h"
#include "platform/desktop/DefaultsStore.h"
#include "settings/ProfileManager.h"
#include "settings/UserSettings.h"

#include <QTemporaryDir>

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
// device manager over the cameras the test lists. The login-item service answers as told.
class ViewsFixture : public ::testing::Test {
protected:
    class LoginItems : public LoginItemService {
    public:
        bool accept = true;
        bool setEnabled(const QString&, bool) override { return accept; }
    };

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        store = std::make_unique<DefaultsStore>(m_dir.filePath(QStringLiteral("defaults.ini")));
    }

    // A simulated camera (HD model) that opens as a UVC device.
    std::shared_ptr<SimulatedCamera> addCamera(const QString& uniqueID)
    {
        auto camera = ViewCameras::make(ViewCameras::hdModel(uniqueID));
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
        userSettings = std::make_unique<UserSettings>(*store, loginItems);
        profileManager = std::make_unique<ProfileManager>(*store);
        manager = std::make_unique<DevicesManager>(discovery, *userSettings);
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

    QTemporaryDir m_dir;
    std::unique_ptr<DefaultsStore> store;
    LoginItems loginItems;
    FixedDiscovery discovery;
    std::vector<std::shared_ptr<SimulatedCamera>> cameras;
    std::unique_ptr<UserSettings> userSettings;
    std::unique_ptr<ProfileManager> profileManager;
    std::unique_ptr<DevicesManager> manager;
};
