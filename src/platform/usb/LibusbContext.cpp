#include "platform/usb/LibusbContext.h"

#include <libusb.h>

#include <mutex>

std::shared_ptr<LibusbContext> LibusbContext::shared()
{
    static std::mutex mutex;
    static std::weak_ptr<LibusbContext> current;
    std::lock_guard lock(mutex);
    if (auto context = current.lock())
        return context;
    libusb_context* raw = nullptr;
    if (libusb_init(&raw) != LIBUSB_SUCCESS || !raw)
        return nullptr;
    libusb_set_option(raw, LIBUSB_OPTION_LOG_LEVEL, LIBUSB_LOG_LEVEL_NONE);
    std::shared_ptr<LibusbContext> context(new LibusbContext(raw));
    current = context;
    return context;
}

LibusbContext::~LibusbContext()
{
    libusb_exit(m_context);
}
