#pragma once

#include "platform/usb/UsbDeviceAccess.h"
#include "simulator/SimulatedDescriptorBlock.h"

#include <memory>

class SimulatedCamera;

// A simulated camera seen as an opened USB device: its interfaces come from its configuration
// block (read with every length checked), its interface objects from the camera.
class SimulatedDeviceAccess : public UsbDeviceAccess {
public:
    explicit SimulatedDeviceAccess(std::shared_ptr<SimulatedCamera> camera);

    std::vector<uint8_t> matchingInterfaces(const UsbFindInterfaceRequest& request) override;
    Expected<std::shared_ptr<UsbInterface>, UsbError> interface(uint8_t interfaceNumber) override;
    UsbError numberOfConfigurations(uint8_t& count) override;
    UsbError configurationDescriptor(uint8_t index, std::vector<uint8_t>& block) override;

    const std::shared_ptr<SimulatedCamera>& camera() const { return m_camera; }

private:
    // A video-control interface of a video function other than the camera's own.
    bool isOtherFunction(const SimulatedDescriptorBlock::Interface& i) const;

    std::shared_ptr<SimulatedCamera> m_camera;
};
