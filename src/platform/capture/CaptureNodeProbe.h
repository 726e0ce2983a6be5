#pragma once

#include "platform/capture/VideoInputStatus.h"
#include "platform/v4l2/V4l2Ioctl.h"

#include <QString>

// Whether a capture node could stream now, learned without taking it: open, VIDIOC_QUERYCAP and
// a VIDIOC_REQBUFS of no buffers, which the driver refuses with EBUSY while another program owns
// the stream. Kernel calls only, so that a program without a preview (corvanectl) can tell who
// holds a camera without loading a media framework.
class CaptureNodeProbe {
public:
    static VideoInputStatus streamStatus(const QString& nodePath, const V4l2IoctlOpener& opener);
};
