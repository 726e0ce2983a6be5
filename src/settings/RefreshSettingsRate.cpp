/*
 * Maps a stored period back to its rate by exact comparison with each rate's raw value, and hashes
 * a rate by that raw value.
 */
#include "settings/RefreshSettingsRate.h"

#include <QHashFunctions>

std::optional<RefreshSettingsRate> refreshSettingsRateFromRawValue(double raw)
{
    for (const auto rate : {RefreshSettingsRate::disabled, RefreshSettingsRate::halfSecond,
                            RefreshSettingsRate::oneSecond, RefreshSettingsRate::twoSeconds}) {
        if (rawValue(rate) == raw)
            return rate;
    }
    return std::nullopt;
}

// Equal rates have equal raw values, so their hashes agree.
size_t qHash(RefreshSettingsRate rate, size_t seed) noexcept
{
    return qHash(rawValue(rate), seed);
}
