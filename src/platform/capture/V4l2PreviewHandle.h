#pragma once

#include "platform/capture/V4l2CaptureDeviceHandle.h"

#include <QCameraDevice>

// A camera found through a video node, as the application's camera framework lists it: it
// reaches its USB device as V4l2CaptureDeviceHandle does and also feeds the preview.
class V4l2PreviewHandle : public V4l2CaptureDeviceHandle {
public:
    V4l2PreviewHandle(SysfsVideoDevice device, SysfsCameraMapper mapper, QCameraDevice camera = {});

    std::unique_ptr<VideoInput> createVideoInput() const override;

    const QCameraDevice& camera() const { return m_camera; }

private:
    QCameraDevice m_camera;
};
