// libFuzzer target for the bounded descriptor reader and the walks built on it (the video-control
// IDs, the interfaces, the entities, extension units by GUID): the configuration block comes from
// the device, so every byte of it is untrusted. Built with AddressSanitizer, any read outside the
// block stops the run; the checks below catch results that no descriptor could have carried.
#include "UVC/Extensions/UVCDescriptor.h"
#include "platform/usb/DescriptorReader.h"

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

    // The reader hands out consecutive descriptors, each inside the block, and stops for good.
    DescriptorReader reader(block);
    std::size_t covered = 0;
    while (const auto descriptor = reader.next()) {
        if (descriptor->length() < 2 || descriptor->bytes().data() != block.data() + covered)
            std::abort();
        covered += descriptor->length();
        if (covered > block.size())
            std::abort();
    }
    if (reader.offset() != covered || reader.next())
        std::abort();
    if (reader.fault() == DescriptorReader::Fault::none && covered != block.size())
        std::abort();

    // Every extension unit the walk lists is found again by its GUID (the first of that GUID).
    uint8_t number = 0;
    if (const auto entities = DescriptorReader::videoControlEntities(block, std::nullopt, &number)) {
        for (const auto& entity : *entities) {
            if (entity.subtype != DescriptorCode::kExtensionUnit)
                continue;
            if (!entity.guid || !DescriptorReader::extensionUnitId(block, *entity.guid, number))
                std::abort();
        }
    }
    return 0;
}
