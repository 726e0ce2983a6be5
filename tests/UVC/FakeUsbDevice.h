#pragma once

#include "FakeUsbInterface.h"

#include "platform/capture/CaptureDeviceHandle.h"
#include "platform/usb/UsbDeviceAccess.h"

#include <map>
#include <memory>
#include <vector>

// What an opened fake USB device offers: its matching interfaces, which interface queries fail,
// and its configuration descriptor (or the errors of reading it).
struct FakeUsbDeviceSetup {
    std::vector<uint8_t> videoControlInterfaces;
    std::map<uint8_t, UsbError> interfaceErrors;
    UsbError numberOfConfigurationsResult = UsbError::Ok;
    UsbError configurationDescriptorResult = UsbError::Ok;
    std::vector<uint8_t> configurationBlock;

    // Filled in as the lookup runs.
    std::vector<UsbFindInterfaceRequest> matchRequests;
    std::vector<uint8_t> configurationIndexes;
    std::vector<std::weak_ptr<FakeUsbInterface>> interfacesHandedOut; // weak: releases stay countable
    int interfacesReleased = 0;
    int devicesOpened = 0;
    int devicesClosed = 0;
};

class FakeUsbDevice : public UsbDeviceAccess {
public:
    explicit FakeUsbDevice(std::shared_ptr<FakeUsbDeviceSetup> setup);
    ~FakeUsbDevice() override;

    std::vector<uint8_t> matchingInterfaces(const UsbFindInterfaceRequest& request) override;
    Expected<std::shared_ptr<UsbInterface>, UsbError> interface(uint8_t interfaceNumber) override;
    UsbError numberOfConfigurations(uint8_t& count) override;
    UsbError configurationDescriptor(uint8_t index, std::vector<uint8_t>& block) override;

private:
    std::shared_ptr<FakeUsbDeviceSetup> m_setup;
};

// A capture device's backend handle that opens a fake USB device when asked for the right IDs.
class FakeCaptureDeviceHandle : public CaptureDeviceHandle {
public:
    FakeCaptureDeviceHandle(uint16_t vendorId, uint16_t productId, std::shared_ptr<FakeUsbDeviceSetup> setup);

    QString backend() const override { return QStringLiteral("fake"); }
    std::unique_ptr<UsbDeviceAccess> openUsbDevice(uint16_t vendorId, uint16_t productId) const override;
    std::unique_ptr<VideoInput> createVideoInput() const override;

    mutable int openRequests = 0;

private:
    uint16_t m_vendorId;
    uint16_t m_productId;
    std::shared_ptr<FakeUsbDeviceSetup> m_setup;
};
