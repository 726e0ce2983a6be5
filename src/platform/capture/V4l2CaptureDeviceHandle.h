#pragma once

#include "platform/capture/CaptureDeviceHandle.h"
#include "platform/v4l2/SysfsCameraMapper.h"
#include "platform/v4l2/SysfsVideoDevice.h"

// The handle of a camera found through a video node: it reaches exactly the USB device behind
// that node (two identical cameras each reach their own). While the kernel's UVC driver holds
// the camera, requests go through the node (V4L2 transport); a camera whose video-control
// interface has no driver is reached with raw USB requests instead. It feeds no preview: that
// takes a media framework, which V4l2PreviewHandle brings and a program that only reads and
// sets controls (corvanectl) does without.
class V4l2CaptureDeviceHandle : public CaptureDeviceHandle {
public:
    V4l2CaptureDeviceHandle(SysfsVideoDevice device, SysfsCameraMapper mapper);

    QString backend() const override { return QStringLiteral("v4l2"); }
    std::unique_ptr<UsbDeviceAccess> openUsbDevice(uint16_t vendorId, uint16_t productId) const override;
    std::unique_ptr<VideoInput> createVideoInput() const override;
    std::unique_ptr<NodeOpenWatcher> watchOtherPrograms() const override;

    const SysfsVideoDevice& device() const { return m_device; }
    const SysfsCameraMapper& mapper() const { return m_mapper; }

private:
    SysfsVideoDevice m_device;
    SysfsCameraMapper m_mapper;
};
