// libFuzzer target for the sysfs `descriptors` file of a USB device and the video-control
// entity walk over each configuration in it. The bytes come from the device, through the
// kernel, so none can be trusted; built with AddressSanitizer, any read outside them stops
// the run, and the checks below catch results no descriptor could have produced.
#include "platform/usb/UsbDescriptorFile.h"
#include "platform/v4l2/VideoControlEntities.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's size, so that even a one-byte overread lands outside it.
    std::vector<uint8_t> bytes(data, data + size);
    const UsbDescriptorFile file(bytes);
    if (!file.hasDeviceDescriptor() && file.numberOfConfigurations() != 0)
        std::abort();
    for (unsigned index = 0; index < 256; ++index) {
        const auto configuration = file.configuration(static_cast<uint8_t>(index));
        if (!configuration)
            continue;
        if (configuration->size() > bytes.size() - UsbDescriptorFile::kDeviceDescriptorLength)
            std::abort();
        const std::vector<uint8_t> block(*configuration);
        const auto interfaces = UsbDescriptorFile::interfaces(block);
        if (interfaces.size() > block.size() / 9) // an interface descriptor is 9 bytes long
            std::abort();
        const VideoControlEntities first = VideoControlEntities::fromConfiguration(block);
        const VideoControlEntities again = VideoControlEntities::fromConfiguration(block);
        if (first.interfaceNumber() != again.interfaceNumber())
            std::abort();
        for (unsigned id = 0; id < 256; ++id) {
            if (first.kindOf(static_cast<uint8_t>(id)) != again.kindOf(static_cast<uint8_t>(id)))
                std::abort();
        }
        if (first.interfaceNumber()) {
            const VideoControlEntities named = VideoControlEntities::fromConfiguration(block, first.interfaceNumber());
            if (named.interfaceNumber() != first.interfaceNumber())
                std::abort();
        }
    }
    return 0;
}
