#include "platform/usb/ClassRequest.h"

#include "platform/usb/UsbDevRequest.h"
#include "platform/usb/UvcRequestCodes.h"

UsbError ClassRequest::send(UsbInterface& interface) const
{
    if (length == 0 || !data)
        return UsbError::InvalidParam;
    UsbDevRequest request{};
    request.bmRequestType = deviceToHost ? UvcRequest::classInterfaceIn : UvcRequest::classInterfaceOut;
    request.bRequest = bRequest;
    request.wValue = static_cast<uint16_t>(selector << 8);
    request.wIndex = static_cast<uint16_t>((unit << 8) | interfaceNumber);
    request.wLength = length;
    request.pData = data;

    const auto carried = [&] {
        const UsbError result = interface.controlRequest(request);
        if (result == UsbError::Ok && deviceToHost && request.wLenDone < request.wLength)
            return UsbError::Io;
        return result;
    };
    if (!interface.requiresOpenAroundRequest())
        return carried();
    if (const UsbError opened = interface.open(); opened != UsbError::Ok)
        return opened;
    const UsbError requested = carried();
    const UsbError closed = interface.close();
    return requested != UsbError::Ok ? requested : closed;
}
