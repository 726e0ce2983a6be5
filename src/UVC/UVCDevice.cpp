#include "UVC/UVCDevice.h"

#include "UVC/Extensions/USBDevice.h"
#include "controls/ExtensionUnitCatalogue.h"

#include <utility>

Expected<std::unique_ptr<UVCDevice>, UVCError> UVCDevice::create(const PlatformCaptureDevice& device)
{
    auto found = usbDevice(device);
    if (!found)
        return Expected<std::unique_ptr<UVCDevice>, UVCError>::failure(found.error());
    USBDevice usb = std::move(found).value();
    auto uvc = std::make_unique<UVCDevice>(usb.interface, usb.descriptor.processingUnitID,
                                           usb.descriptor.cameraTerminalID, usb.descriptor.interfaceID);
    // The extension-unit step of the probe, after the standard controls.
    uvc->appendExtensionUnitControls(usb);
    return uvc;
}

void UVCDevice::appendExtensionUnitControls(const USBDevice& usb)
{
    if (!interface || usb.descriptor.interfaceID < 0 || usb.descriptor.interfaceID > 0xFF)
        return;
    moreControls->append(ExtensionUnitCatalogue::installed().probe(
        interface, usb.vendorId, usb.productId, usb.configuration, static_cast<uint8_t>(usb.descriptor.interfaceID)));
}

// The interface number is handed to the controls only; the device keeps the interface object,
// which every control shares, so it is released once the device and its controls are all gone.
UVCDevice::UVCDevice(std::shared_ptr<UsbInterface> interface, int64_t processingUnitID, int64_t cameraTerminalID,
                     int64_t interfaceID)
    : interface(interface)
    , processingUnitID(processingUnitID)
    , cameraTerminalID(cameraTerminalID)
    , properties(std::move(interface), processingUnitID, cameraTerminalID, interfaceID)
{
}
