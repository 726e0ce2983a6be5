#include "model/CaptureDevice.h"

#include <QHashFunctions>

namespace {

std::unique_ptr<UVCDevice> openUVCDevice(const PlatformCaptureDevice& device, std::optional<UVCError::Reason>& failure)
{
    auto result = UVCDevice::create(device);
    // The camera is listed without UVC controls either way; the reason is kept for the window.
    if (!result) {
        failure = result.error().reason;
        return nullptr;
    }
    return std::move(result).value();
}

} // namespace

CaptureDevice::CaptureDevice(const PlatformCaptureDevice& device)
    : name(device.localizedName)
    , avDevice(device)
    , uvcDevice(openUVCDevice(device, uvcFailure))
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
