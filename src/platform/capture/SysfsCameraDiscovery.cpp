#include "platform/capture/SysfsCameraDiscovery.h"

#include "platform/capture/V4l2CaptureDeviceHandle.h"

SysfsCameraDiscovery::SysfsCameraDiscovery(SysfsCameraMapper mapper, QObject* parent) : CameraDiscovery(parent)
{
    for (SysfsVideoDevice& node : mapper.captureDevices()) {
        PlatformCaptureDevice device;
        // Qt's description of a camera is the driver's card name, which sysfs keeps as `name`.
        device.localizedName = node.name;
        device.uniqueID = node.uniqueID();
        device.modelID = node.modelID();
        device.handle = std::make_shared<V4l2CaptureDeviceHandle>(std::move(node), mapper);
        // A camera with several capture nodes is one camera; its first node stands.
        const bool duplicate = std::any_of(m_devices.cbegin(), m_devices.cend(),
                                           [&](const PlatformCaptureDevice& d) { return d == device; });
        if (!duplicate)
            m_devices.append(std::move(device));
    }
}
