// corvanectl as shipped, with one difference for the test guest's check of vivid's controls: a V4L2
// camera without a UVC function (vivid, whose controls include one of every V4L2 type), which
// corvanectl lists without controls, is given the controls its driver lists, through the same V4L2
// transport a UVC camera's node is reached by (with no video-control entities, so none of the
// fifteen settings is offered). Everything else (the commands, how values are read and written,
// the text and JSON printed) is corvanectl's own. Lives beside the tests: the program users run
// has no such path.

#include "UVC/UVCDevice.h"
#include "cli/CorvaneCtl.h"
#include "model/CaptureDevice.h"
#include "model/DeviceController.h"
#include "platform/capture/V4l2CaptureDeviceHandle.h"
#include "platform/v4l2/V4l2Interface.h"
#include "platform/v4l2/V4l2NodeIoctl.h"

#include <QCoreApplication>

namespace {

// Called with each camera a command opens, once corvanectl has probed it.
void giveDriverControls(CaptureDevice& device)
{
    if (device.controller || !device.avDevice)
        return;
    const auto* handle = dynamic_cast<const V4l2CaptureDeviceHandle*>(device.avDevice->handle.get());
    if (!handle || handle->device().isUvc())
        return;
    std::shared_ptr<V4l2Ioctl> ioctl = V4l2NodeIoctl::open(handle->device().nodePath);
    if (!ioctl)
        return;
    auto uvc = std::make_unique<UVCDevice>(std::make_shared<V4l2Interface>(std::move(ioctl), VideoControlEntities(), 0),
                                           -1, -1, -1);
    uvc->probeMoreControls();
    device.uvcDevice = std::move(uvc);
    device.controller = DeviceController::create(&device.uvcDevice->properties);
    device.controller->setMoreControls(device.uvcDevice->moreControls);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Corvane"));
    QCoreApplication::setOrganizationName(QStringLiteral("Corvane"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    CorvaneCtl ctl(out, err);
    ctl.setCameraOpened(giveDriverControls);
    return ctl.run(QCoreApplication::arguments());
}
