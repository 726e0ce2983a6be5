#pragma once

#include "platform/capture/CameraDiscovery.h"
#include "platform/v4l2/SysfsCameraMapper.h"

#include <QCameraDevice>
#include <QList>

#include <functional>
#include <optional>

class QMediaDevices;

// The cameras of Qt Multimedia, each mapped through sysfs to the USB device behind its video
// node. Qt's list changes arrive as one "inputs changed" signal; they become connect and
// disconnect events by comparing the cameras' unique ids (and nodes) before and after.
class MultimediaCameraDiscovery : public CameraDiscovery {
    Q_OBJECT
public:
    // What the camera framework says about one camera.
    struct Input {
        QString id;          // the node ("/dev/video0") or the backend's own number ("0")
        QString description; // the display name
        QCameraDevice camera;
    };
    using Lister = std::function<QList<Input>()>;

    // Follows QMediaDevices.
    explicit MultimediaCameraDiscovery(SysfsCameraMapper mapper = SysfsCameraMapper(), QObject* parent = nullptr);
    // Lists through `lister`; refresh() takes a new listing (tests, or another source).
    MultimediaCameraDiscovery(SysfsCameraMapper mapper, Lister lister, QObject* parent = nullptr);
    ~MultimediaCameraDiscovery() override;

    QList<PlatformCaptureDevice> devices() const override { return m_devices; }

    // Takes a new listing, announces cameras gone (first) and cameras new.
    void refresh();

private:
    QList<PlatformCaptureDevice> listDevices() const;
    std::optional<SysfsVideoDevice> nodeFor(const Input& input, QList<SysfsVideoDevice>& unclaimed) const;
    static QList<Input> qtInputs();
    void watchDeviceFolder();

    SysfsCameraMapper m_mapper;
    Lister m_lister;
    QMediaDevices* m_mediaDevices = nullptr;
    QList<PlatformCaptureDevice> m_devices;
};
