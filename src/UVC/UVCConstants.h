#pragma once

#include "platform/usb/UvcRequestCodes.h"

#include <cstdint>
#include <optional>
#include <type_traits>

// The fixed numbers of the USB Video Class protocol (UVC 1.5, appendix A) that Corvane speaks.

// bRequest codes of the class-specific control requests, as an enumeration (the numbers are the
// ones every side of the wire shares). The step request is spelled getRessolution.
enum class UVCRequestCodes : uint8_t {
    setCurrent = UvcRequest::setCurrent,
    getCurrent = UvcRequest::getCurrent,
    getMinimum = UvcRequest::getMinimum,
    getMaximum = UvcRequest::getMaximum,
    getRessolution = UvcRequest::getResolution,
    getLength = UvcRequest::getLength,
    getInfo = UvcRequest::getInfo,
    getDefault = UvcRequest::getDefault,
};

namespace UVCConstants {
// bDescriptorSubtype of the class-specific video-control descriptors the walk recognises (A.5).
enum class DescriptorSubtype : uint8_t {
    inputTerminal = 0x02,
    selectorUnit = 0x04,
    processingUnit = 0x05,
    extensionUnit = 0x06,
};
} // namespace UVCConstants

// Camera terminal control selectors (A.9.4).
enum class UVCCameraTerminal : int64_t {
    scanningMode = 0x01,
    aeMode = 0x02,
    aePriority = 0x03,
    exposureTimeAbsolute = 0x04,
    exposureTimeRelative = 0x05,
    focusAbsolute = 0x06,
    focusRelative = 0x07,
    focusAuto = 0x08,
    irisAbsolute = 0x09,
    irisRelative = 0x0A,
    zoomAbsolute = 0x0B,
    zoomRelative = 0x0C,
    pantiltAbsolute = 0x0D,
    pantiltRelative = 0x0E,
    rollAbsolute = 0x0F,
    rollRelative = 0x10,
    privacy = 0x11,
    focusSimple = 0x12,
    digitalWindow = 0x13,
    regionOfInterest = 0x14,
};

// Processing unit control selectors (A.9.5).
enum class UVCProcessingUnit : int64_t {
    backlightCompensation = 0x01,
    brightness = 0x02,
    contrast = 0x03,
    gain = 0x04,
    powerLineFrequency = 0x05,
    hue = 0x06,
    saturation = 0x07,
    sharpness = 0x08,
    gamma = 0x09,
    whiteBalanceTemperature = 0x0A,
    whiteBalanceTemperatureAuto = 0x0B,
    whiteBalanceComponent = 0x0C,
    whiteBalanceComponentAuto = 0x0D,
    digitalMultiplier = 0x0E,
    digitalMultiplierLimit = 0x0F,
    hueAuto = 0x10,
    analogVideoStandard = 0x11,
    analogLockStatus = 0x12,
    contrastAuto = 0x13,
};

// The raw (wire) value of a case.
template <typename E>
constexpr std::underlying_type_t<E> rawValue(E e)
{
    return static_cast<std::underlying_type_t<E>>(e);
}

// The case with this raw value, or no value for any other number. Specialised for each
// enumeration of the protocol.
template <typename E>
std::optional<E> fromRawValue(std::underlying_type_t<E> raw);

template <>
std::optional<UVCRequestCodes> fromRawValue<UVCRequestCodes>(uint8_t raw);
template <>
std::optional<UVCConstants::DescriptorSubtype> fromRawValue<UVCConstants::DescriptorSubtype>(uint8_t raw);
template <>
std::optional<UVCCameraTerminal> fromRawValue<UVCCameraTerminal>(int64_t raw);
template <>
std::optional<UVCProcessingUnit> fromRawValue<UVCProcessingUnit>(int64_t raw);
