#pragma once

#include <memory>

struct libusb_device_handle;
class LibusbContext;

// An opened libusb device: closed when the last owner (the device access or an interface object
// handed out by it) lets go. Keeps its context alive as long as it is open.
class LibusbDeviceHandle {
public:
    LibusbDeviceHandle(std::shared_ptr<LibusbContext> context, libusb_device_handle* handle);
    ~LibusbDeviceHandle();
    LibusbDeviceHandle(const LibusbDeviceHandle&) = delete;
    LibusbDeviceHandle& operator=(const LibusbDeviceHandle&) = delete;

    libusb_device_handle* get() const { return m_handle; }

private:
    std::shared_ptr<LibusbContext> m_context;
    libusb_device_handle* m_handle;
};
