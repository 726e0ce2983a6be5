#include "platform/capture/V4l2PreviewHandle.h"

#include "platform/capture/GstNodeVideoInput.h"
#include "platform/capture/PipeWireVideoSources.h"
#include "platform/capture/QtCameraVideoInput.h"

V4l2PreviewHandle::V4l2PreviewHandle(SysfsVideoDevice device, SysfsCameraMapper mapper, QCameraDevice camera)
    : V4l2CaptureDeviceHandle(std::move(device), std::move(mapper)), m_camera(std::move(camera))
{
}

std::unique_ptr<VideoInput> V4l2PreviewHandle::createVideoInput() const
{
    // The preview streams from this handle's own node (or the user's PipeWire's node of it): Qt's
    // camera list numbers identical cameras in an order of its own, so going through it could
    // show the other one's picture.
    if (device().nodePath.startsWith(QLatin1Char('/')))
        return std::make_unique<GstNodeVideoInput>(device().nodePath, mapper().opener(),
                                                   PipeWireVideoSources::session());
    // A camera sysfs does not know is reached the only way Qt names it.
    if (m_camera.isNull())
        return nullptr;
    return std::make_unique<QtCameraVideoInput>(m_camera);
}
