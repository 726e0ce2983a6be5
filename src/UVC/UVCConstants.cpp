#include "UVC/UVCConstants.h"

// Each conversion lists its cases explicitly: a wire byte that names no case must give no
// value, never a cast to an enumerator that does not exist.

template <>
std::optional<UVCRequestCodes> fromRawValue<UVCRequestCodes>(uint8_t raw)
{
    switch (static_cast<UVCRequestCodes>(raw)) {
    case UVCRequestCodes::setCurrent:
    case UVCRequestCodes::getCurrent:
    case UVCRequestCodes::getMinimum:
    case UVCRequestCodes::getMaximum:
    case UVCRequestCodes::getRessolution:
    case UVCRequestCodes::getLength:
    case UVCRequestCodes::getInfo:
    case UVCRequestCodes::getDefault:
        return static_cast<UVCRequestCodes>(raw);
    }
    return std::nullopt;
}

template <>
std::optional<UVCConstants::DescriptorSubtype> fromRawValue<UVCConstants::DescriptorSubtype>(uint8_t raw)
{
    using UVCConstants::DescriptorSubtype;
    switch (static_cast<DescriptorSubtype>(raw)) {
    case DescriptorSubtype::inputTerminal:
    case DescriptorSubtype::selectorUnit:
    case DescriptorSubtype::processingUnit:
    case DescriptorSubtype::extensionUnit:
        return static_cast<DescriptorSubtype>(raw);
    }
    return std::nullopt;
}

// The selectors of both units run without gaps from 1 to their last case.
template <>
std::optional<UVCCameraTerminal> fromRawValue<UVCCameraTerminal>(int64_t raw)
{
    if (raw < rawValue(UVCCameraTerminal::scanningMode) || raw > rawValue(UVCCameraTerminal::regionOfInterest))
        return std::nullopt;
    return static_cast<UVCCameraTerminal>(raw);
}

template <>
std::optional<UVCProcessingUnit> fromRawValue<UVCProcessingUnit>(int64_t raw)
{
    if (raw < rawValue(UVCProcessingUnit::backlightCompensation) || raw > rawValue(UVCProcessingUnit::contrastAuto))
        return std::nullopt;
    return static_cast<UVCProcessingUnit>(raw);
}
