#pragma once

#include "platform/usb/UsbInterface.h"

#include <cstdint>
#include <memory>

class SimulatedCamera;

// The interface object of a simulated camera: forwards to the camera while it exists and
// answers NoDevice once it is gone. Destroying it releases the interface (and a claim still
// held), which the camera counts.
class SimulatedUsbInterface : public UsbInterface {
public:
    SimulatedUsbInterface(std::weak_ptr<SimulatedCamera> camera, uint8_t interfaceNumber);
    ~SimulatedUsbInterface() override;

    UsbError open() override;
    UsbError close() override;
    UsbError controlRequest(UsbDevRequest& request) override;
    bool requiresOpenAroundRequest() const override;

    uint8_t interfaceNumber() const { return m_interfaceNumber; }

private:
    std::weak_ptr<SimulatedCamera> m_camera;
    uint8_t m_interfaceNumber;
    bool m_claimed = false;
};
