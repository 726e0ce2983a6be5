#include "platform/capture/V4l2CaptureDeviceHandle.h"

#include "platform/v4l2/NodeOpenWatcher.h"
#include "platform/v4l2/V4l2DeviceAccess.h"
#include "platform/usb/LibusbDeviceAtAddress.h"
#include "platform/capture/VideoInput.h"

V4l2CaptureDeviceHandle::V4l2CaptureDeviceHandle(SysfsVideoDevice device, SysfsCameraMapper mapper)
    : m_device(std::move(device)), m_mapper(std::move(mapper))
{
}

std::unique_ptr<UsbDeviceAccess> V4l2CaptureDeviceHandle::openUsbDevice(uint16_t vendorId, uint16_t productId) const
{
    // The handle knows its exact device; IDs that do not name it reach nothing.
    if (!m_device.isUsb || vendorId != m_device.vendorId || productId != m_device.productId)
        return nullptr;

    const QString driver = m_mapper.currentDriver(m_device);
    if (driver == QLatin1String(SysfsVideoDevice::kUvcDriver)) {
        return V4l2DeviceAccess::create(m_device.nodePath, UsbDescriptorFile(m_device.descriptors),
                                        m_device.interfaceNumber, m_device.activeConfiguration, m_mapper.opener());
    }
    // No driver holds the interface (the UVC driver was unbound): raw class requests reach it.
    if (driver.isEmpty())
        return openUsbDeviceAt(m_device.busNumber, m_device.deviceAddress, vendorId, productId);
    // Another driver holds the interface: the kernel lets no one else send it class requests.
    return nullptr;
}

std::unique_ptr<VideoInput> V4l2CaptureDeviceHandle::createVideoInput() const
{
    return nullptr;
}

std::unique_ptr<NodeOpenWatcher> V4l2CaptureDeviceHandle::watchOtherPrograms() const
{
    if (!m_device.nodePath.startsWith(QLatin1Char('/')))
        return nullptr;
    NodeOpenWatcher::Options options;
    if (m_device.isUsb)
        options.streamStateFiles = NodeOpenWatcher::streamingInterfaceFiles(m_device.usbDevicePath);
    auto watcher = std::make_unique<NodeOpenWatcher>(m_device.nodePath, std::move(options));
    return watcher->isWatching() ? std::move(watcher) : nullptr;
}
