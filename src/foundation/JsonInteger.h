#pragma once

#include <QJsonValue>

#include <cmath>
#include <cstdint>
#include <optional>

// A whole number from a JSON document. JSON numbers are doubles: only whole numbers that a double
// holds exactly (|n| <= 2^53) are taken, so a file never means a value it does not show.
inline std::optional<int64_t> exactJsonInteger(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    constexpr double kLimit = 9007199254740992.0; // 2^53
    if (!std::isfinite(d) || std::trunc(d) != d || d > kLimit || d < -kLimit)
        return std::nullopt;
    return static_cast<int64_t>(d);
}
