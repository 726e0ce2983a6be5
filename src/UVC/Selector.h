#pragma once

#include "UVC/UVCConstants.h"

#include <cstdint>

// A control selector of either unit kind, so a control can be built from one without knowing
// which unit it belongs to (the unit is passed separately).
class Selector {
public:
    constexpr Selector(UVCCameraTerminal selector) : m_value(rawValue(selector)) {}
    constexpr Selector(UVCProcessingUnit selector) : m_value(rawValue(selector)) {}

    constexpr int64_t selectorValue() const { return m_value; }

private:
    int64_t m_value;
};
