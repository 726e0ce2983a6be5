#include "UVC/Extensions/USBDevice.h"

#include "UVC/Extensions/CameraInformation.h"
#include "platform/usb/UsbDeviceLocator.h"

#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Video (14), video control (1), any protocol and alternate setting (UVC 1.5, A.1-A.3).
constexpr UsbFindInterfaceRequest kVideoControlInterfaces{14, 1, UsbFindInterfaceRequest::kDontCare,
                                                          UsbFindInterfaceRequest::kDontCare};

Expected<USBDevice, UVCError> failure(UVCError::Reason reason, const char* domain, int code = 0)
{
    return Expected<USBDevice, UVCError>::failure(UVCError{QString::fromLatin1(domain), code, {}, reason});
}

bool isUsbId(int64_t id)
{
    return id >= 0 && id <= 0xFFFF;
}

} // namespace

Expected<USBDevice, UVCError> usbDevice(const PlatformCaptureDevice& device)
{
    const auto information = cameraInformation(device.modelID);
    if (!information)
        return Expected<USBDevice, UVCError>::failure(information.error());
    const CameraInformation ids = information.value();
    // idVendor and idProduct are 16-bit fields (USB 2.0, 9.6.1); larger digits name no device.
    if (!isUsbId(ids.vendorId) || !isUsbId(ids.productId))
        return failure(UVCError::Reason::notUVC, "usbDevice()");

    const auto vendorId = static_cast<uint16_t>(ids.vendorId);
    const auto productId = static_cast<uint16_t>(ids.productId);
    // A capture device that knows its own USB device reaches exactly that one, so two cameras of
    // one model each get their own; without a handle the first device with these IDs is taken.
    const std::unique_ptr<UsbDeviceAccess> access =
        device.handle ? device.handle->openUsbDevice(vendorId, productId) : openFirstUsbDevice(vendorId, productId);
    // The camera is listed, so its device is there: what fails to open it is, nearly always,
    // the user's permission on it.
    if (!access)
        return failure(UVCError::Reason::noAccess, "usbDevice()");

    // A device with several video functions has several video-control interfaces: the last one
    // listed is kept, and the one it replaces is released.
    std::shared_ptr<UsbInterface> found;
    int foundNumber = -1;
    for (const uint8_t number : access->matchingInterfaces(kVideoControlInterfaces)) {
        auto interface = access->interface(number);
        if (!interface) {
            const auto reason = interface.error() == UsbError::Access ? UVCError::Reason::noAccess
                                                                      : UVCError::Reason::controlsUnreachable;
            return failure(reason, "getInterface(uuid:)", static_cast<int>(interface.error()));
        }
        found = std::move(interface).value();
        foundNumber = number;
    }

    std::optional<UVCDescriptor> descriptor;
    std::vector<uint8_t> block;
    uint8_t configurations = 0;
    if (access->numberOfConfigurations(configurations) != UsbError::Ok) {
        std::puts("unable to get number of configurations");
    } else {
        if (access->configurationDescriptor(0, block) != UsbError::Ok)
            std::puts("unable to get config description for config 0 (index)");
        else
            // The IDs of the function whose interface is kept: another function's unit and
            // terminal IDs would address the wrong entities, or none.
            descriptor = uvcDescriptor(block, foundNumber);
    }
    std::fflush(stdout);

    // Without the descriptor no control could be addressed: treated like a camera without a
    // video-control interface.
    if (!found)
        return failure(UVCError::Reason::notUVC, "usbDevice()");
    if (!descriptor)
        return failure(UVCError::Reason::controlsUnreachable, "usbDevice()");
    return USBDevice{std::move(found), *descriptor, vendorId, productId, std::move(block)};
}
