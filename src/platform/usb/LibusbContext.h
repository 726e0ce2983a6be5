#pragma once

#include <memory>

struct libusb_context;

// One libusb session, shared by every device opened through it and ended when the last of them
// lets go. libusb's own logging stays off: a machine without a USB bus, or a device the user may
// not open, is an ordinary answer here, not something to print.
class LibusbContext {
public:
    // The process's context, created on first use; null when libusb cannot start.
    static std::shared_ptr<LibusbContext> shared();

    ~LibusbContext();
    LibusbContext(const LibusbContext&) = delete;
    LibusbContext& operator=(const LibusbContext&) = delete;

    libusb_context* get() const { return m_context; }

private:
    explicit LibusbContext(libusb_context* context) : m_context(context) {}
    libusb_context* m_context;
};
