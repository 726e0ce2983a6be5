#pragma once

#include <cstddef>
#include <functional>
#include <optional>

// How often the selected camera's settings are re-read or pushed again. The raw value is the
// period in seconds, which is also what the preferences store; 0 means never.
enum class RefreshSettingsRate { disabled, halfSecond, oneSecond, twoSeconds };

constexpr double rawValue(RefreshSettingsRate rate)
{
    switch (rate) {
    case RefreshSettingsRate::disabled:
        return 0.0;
    case RefreshSettingsRate::halfSecond:
        return 0.5;
    case RefreshSettingsRate::oneSecond:
        return 1.0;
    case RefreshSettingsRate::twoSeconds:
        return 2.0;
    }
    return 0.0;
}

// Only exactly 0, 0.5, 1 or 2 make a rate; any other period (0.25, 1.5, NaN) makes none.
std::optional<RefreshSettingsRate> refreshSettingsRateFromRawValue(double raw);

// Hashes by the raw value.
size_t qHash(RefreshSettingsRate rate, size_t seed = 0) noexcept;

template <>
struct std::hash<RefreshSettingsRate> {
    size_t operator()(RefreshSettingsRate rate) const noexcept { return std::hash<double>{}(rawValue(rate)); }
};
