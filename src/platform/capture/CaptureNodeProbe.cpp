#include "platform/capture/CaptureNodeProbe.h"

#include <cerrno>

namespace {
VideoInputStatus statusOfError(int error)
{
    switch (error) {
    case 0:
        return VideoInputStatus::Ok;
    case EACCES:
    case EPERM:
        return VideoInputStatus::NoPermission;
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return VideoInputStatus::Gone;
    case EBUSY:
        return VideoInputStatus::Busy;
    default:
        return VideoInputStatus::Failed;
    }
}
} // namespace

VideoInputStatus CaptureNodeProbe::streamStatus(const QString& nodePath, const V4l2IoctlOpener& opener)
{
    int error = 0;
    const std::unique_ptr<V4l2Ioctl> node = opener(nodePath, error);
    if (!node)
        return error == 0 ? VideoInputStatus::Failed : statusOfError(error);

    v4l2_capability caps{};
    if (int e = node->queryCapabilities(caps))
        return e == ENOTTY ? VideoInputStatus::NotCaptureDevice : statusOfError(e);
    const uint32_t nodeCaps = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
    if (!(nodeCaps & V4L2_CAP_VIDEO_CAPTURE) || !(nodeCaps & V4L2_CAP_STREAMING))
        return VideoInputStatus::NotCaptureDevice;

    v4l2_requestbuffers none{};
    none.count = 0;
    none.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    none.memory = V4L2_MEMORY_MMAP;
    const int e = node->requestBuffers(none);
    // Any answer but these leaves the decision to the pipeline (a driver may not know MMAP).
    if (e == EBUSY || e == ENODEV)
        return statusOfError(e);
    return VideoInputStatus::Ok;
}
