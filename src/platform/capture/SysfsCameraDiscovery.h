#pragma once

#include "platform/capture/CameraDiscovery.h"
#include "platform/v4l2/SysfsCameraMapper.h"

// The cameras as sysfs lists their capture nodes, under the same names and unique ids as the
// application's camera framework gives them (MultimediaCameraDiscovery), without starting a
// media framework: for a program that lists once and shows no picture (corvanectl). It takes its
// listing when made and follows no hot-plug.
class SysfsCameraDiscovery : public CameraDiscovery {
    Q_OBJECT
public:
    explicit SysfsCameraDiscovery(SysfsCameraMapper mapper = SysfsCameraMapper(), QObject* parent = nullptr);

    QList<PlatformCaptureDevice> devices() const override { return m_devices; }

private:
    QList<PlatformCaptureDevice> m_devices;
};
