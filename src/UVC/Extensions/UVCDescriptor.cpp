#include "UVC/Extensions/UVCDescriptor.h"

#include "UVC/UVCConstants.h"
#include "platform/usb/DescriptorReader.h"

#include <optional>

namespace {

using namespace DescriptorCode;
constexpr size_t kConfigurationDescriptorLength = 9;

} // namespace

// The first video-control interface's class-specific descriptors (UVC 1.5, 3.7) give the IDs:
// the input terminal's bTerminalID, the processing unit's bUnitID and the interface's number.
// A malformed block ends the walk where it breaks, with the IDs found up to there.
UVCDescriptor uvcDescriptor(std::span<const uint8_t> configurationBlock)
{
    return uvcDescriptor(configurationBlock, -1);
}

UVCDescriptor uvcDescriptor(std::span<const uint8_t> configurationBlock, int interfaceNumberWanted)
{
    using UVCConstants::DescriptorSubtype;
    UVCDescriptor ids;

    if (configurationBlock.size() < kConfigurationDescriptorLength)
        return ids;
    const size_t configurationLength = configurationBlock[0];
    const size_t totalLength = static_cast<size_t>(configurationBlock[2] | (configurationBlock[3] << 8));
    if (totalLength > configurationBlock.size() || configurationLength < 2 || configurationLength >= totalLength)
        return ids;
    DescriptorReader reader(configurationBlock.first(totalLength).subspan(configurationLength));

    // The video-control interface: passes over every other interface (audio, streaming) and
    // every other descriptor before it.
    std::optional<Descriptor> videoControl;
    while (reader.remaining() > 0 && !videoControl) {
        const auto descriptor = reader.next();
        if (!descriptor)
            return ids;
        if (descriptor->type() != kInterface)
            continue;
        const auto interfaceClass = descriptor->byte(5);
        const auto interfaceSubclass = descriptor->byte(6);
        if (!interfaceClass || !interfaceSubclass)
            return ids;
        if (*interfaceClass == kVideoClass && *interfaceSubclass == kVideoControlSubclass
            && (interfaceNumberWanted < 0 || descriptor->byte(2) == interfaceNumberWanted))
            videoControl = descriptor;
    }
    if (!videoControl)
        return ids;
    const uint8_t interfaceNumber = *videoControl->byte(2); // the class and subclass bytes lie beyond it

    // The class-specific header must follow the interface descriptor at once; its wTotalLength
    // covers itself and every unit and terminal of the interface.
    const auto header = reader.next();
    if (!header || header->type() != kClassSpecificInterface || header->byte(2) != kHeader)
        return ids;
    const auto headerTotal = header->word(5);
    if (!headerTotal || *headerTotal < header->length() || *headerTotal - header->length() > reader.remaining())
        return ids;

    // Units and terminals. Any input terminal counts (a camera terminal is one); a later one
    // replaces an earlier one, and the walk stops as soon as every ID is known.
    int64_t left = static_cast<int64_t>(*headerTotal - header->length());
    while (left > 0) {
        const auto descriptor = reader.next();
        if (!descriptor || descriptor->type() != kClassSpecificInterface)
            return ids;
        const auto subtype = descriptor->byte(2);
        if (!subtype)
            return ids;
        const auto kind = fromRawValue<DescriptorSubtype>(*subtype);
        if (kind == DescriptorSubtype::inputTerminal || kind == DescriptorSubtype::processingUnit) {
            const auto id = descriptor->byte(3);
            if (!id)
                return ids;
            (kind == DescriptorSubtype::inputTerminal ? ids.cameraTerminalID : ids.processingUnitID) = *id;
        }
        ids.interfaceID = interfaceNumber;
        if (ids.cameraTerminalID != -1 && ids.processingUnitID != -1 && ids.interfaceID != -1)
            return ids;
        left -= static_cast<int64_t>(descriptor->length());
    }
    return ids;
}
