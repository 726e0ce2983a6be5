#pragma once

#include "platform/usb/UsbDescriptorFile.h"
#include "platform/usb/UsbDeviceAccess.h"
#include "platform/v4l2/V4l2Ioctl.h"

#include <QString>

#include <memory>

// A USB camera held by the kernel's UVC driver, as a UsbDeviceAccess: its descriptors come
// from sysfs, and its video-control interface is a V4l2Interface on the capture node. The
// node is opened when the interface is first asked for.
class V4l2DeviceAccess : public UsbDeviceAccess {
public:
    // activeConfiguration is the device's bConfigurationValue (0 when unknown: the first
    // configuration is taken). Null when the descriptors hold no usable configuration.
    static std::unique_ptr<V4l2DeviceAccess> create(QString nodePath, UsbDescriptorFile descriptors,
                                                    uint8_t videoControlInterface, int activeConfiguration,
                                                    V4l2IoctlOpener opener);

    std::vector<uint8_t> matchingInterfaces(const UsbFindInterfaceRequest& request) override;
    Expected<std::shared_ptr<UsbInterface>, UsbError> interface(uint8_t interfaceNumber) override;
    UsbError numberOfConfigurations(uint8_t& count) override;
    UsbError configurationDescriptor(uint8_t index, std::vector<uint8_t>& block) override;

private:
    V4l2DeviceAccess(QString nodePath, UsbDescriptorFile descriptors, std::vector<uint8_t> active,
                     uint8_t videoControlInterface, V4l2IoctlOpener opener);

    QString m_nodePath;
    UsbDescriptorFile m_descriptors;
    std::vector<uint8_t> m_activeConfiguration;
    uint8_t m_videoControlInterface;
    V4l2IoctlOpener m_opener;
    std::shared_ptr<V4l2Ioctl> m_ioctl;
};
