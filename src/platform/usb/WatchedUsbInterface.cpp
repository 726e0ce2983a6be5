#include "platform/usb/WatchedUsbInterface.h"

#include <utility>

WatchedUsbInterface::WatchedUsbInterface(std::shared_ptr<UsbInterface> transport, std::shared_ptr<Gate> gate)
    : m_transport(std::move(transport)), m_gate(std::move(gate))
{
}

UsbError WatchedUsbInterface::open()
{
    if (m_gate->shut)
        return UsbError::NoDevice;
    return m_transport->open();
}

// Closing is let through even when shut: an interface opened for a request is never left open.
UsbError WatchedUsbInterface::close()
{
    return m_transport->close();
}

UsbError WatchedUsbInterface::controlRequest(UsbDevRequest& request)
{
    if (m_gate->shut)
        return UsbError::NoDevice;
    const UsbError result = m_transport->controlRequest(request);
    if (result == UsbError::Timeout)
        ++m_gate->timeouts;
    else
        ++m_gate->answers; // a stall is an answer too: the camera is there
    return result;
}

bool WatchedUsbInterface::requiresOpenAroundRequest() const
{
    return m_transport->requiresOpenAroundRequest();
}

std::vector<std::shared_ptr<CameraControl>> WatchedUsbInterface::driverControls()
{
    return m_gate->shut ? std::vector<std::shared_ptr<CameraControl>>{} : m_transport->driverControls();
}

std::shared_ptr<ControlChangeEvents> WatchedUsbInterface::changeEvents()
{
    return m_transport->changeEvents();
}
