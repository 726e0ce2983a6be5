// libFuzzer target for the video-control descriptor walk: the configuration block comes from the
// device, so every byte of it is untrusted. Built with AddressSanitizer, any read outside the
// block stops the run; the checks below catch IDs that no descriptor could have carried.
#include "UVC/Extensions/UVCDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

bool isDescriptorId(int64_t id)
{
    return id >= -1 && id <= 0xFF;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's size, so that even a one-byte overread lands outside it.
    const std::vector<uint8_t> block(data, data + size);
    const UVCDescriptor ids = uvcDescriptor(block);

    if (!isDescriptorId(ids.processingUnitID) || !isDescriptorId(ids.cameraTerminalID)
        || !isDescriptorId(ids.interfaceID))
        std::abort();
    // A unit or terminal ID is only ever taken while the interface number is set.
    if ((ids.processingUnitID != -1 || ids.cameraTerminalID != -1) && ids.interfaceID == -1)
        std::abort();
    // The walk reads nothing but the block: the same bytes give the same IDs.
    const UVCDescriptor again = uvcDescriptor(block);
    if (again.processingUnitID != ids.processingUnitID || again.cameraTerminalID != ids.cameraTerminalID
        || again.interfaceID != ids.interfaceID)
        std::abort();
    return 0;
}
