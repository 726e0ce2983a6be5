#include "model/CaptureDevice.h"

#include <QHashFunctions>

namespace {

std::unique_ptr<UVCDevice> openUVCDevice(const PlatformCaptureDevice& device)
{
    auto result = UVCDevice::create(device);
    // Why the lookup failed does not matter here: the camera is listed without UVC controls.
    if (!result)
        return nullptr;
    return std::move(result).value();
}

} // namespace

CaptureDevice::CaptureDevice(const PlatformCaptureDevice& device)
    : name(device.localizedName)
    , avDevice(device)
    , uvcDevice(openUVCDevice(device))
    , controller(DeviceController::create(uvcDevice ? &uvcDevice->properties : nullptr))
{
}

std::shared_ptr<CaptureDevice> CaptureDevice::create(const PlatformCaptureDevice& avDevice)
{
    return std::make_shared<CaptureDevice>(avDevice);
}

bool CaptureDevice::hasUVCDevice() const
{
    return uvcDevice != nullptr;
}

void CaptureDevice::readValues()
{
    if (!controller)
        return;
    // The three settings a camera may change by itself, through its automatic modes.
    controller->exposureTime.get()->read();
    controller->whiteBalance.get()->read();
    controller->focusAbsolute.get()->read();
    emit controller->objectWillChange();
}

void CaptureDevice::writeValues()
{
    if (controller)
        controller->writeValues();
}

bool sameDevice(const std::shared_ptr<CaptureDevice>& a, const std::shared_ptr<CaptureDevice>& b)
{
    if (!a || !b)
        return !a && !b;
    return *a == *b;
}

size_t qHash(const CaptureDevice& device, size_t seed)
{
    if (!device.avDevice)
        return qHash(0, seed);
    return qHashMulti(seed, device.avDevice->backend(), device.avDevice->uniqueID);
}
