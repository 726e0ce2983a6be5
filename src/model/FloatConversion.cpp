#include "model/FloatConversion.h"

#include <cmath>

namespace FloatConversion {

float toFloat(int64_t value)
{
    // The default floating-point environment rounds to nearest, ties to even.
    return static_cast<float>(value);
}

std::optional<int64_t> toInteger(float value)
{
    // Both bounds are powers of two and therefore exact Floats; converting a value outside them
    // (or NaN) to an integer would be undefined behaviour.
    constexpr float lowest = -9223372036854775808.0f; // -2^63
    constexpr float limit = 9223372036854775808.0f;   // 2^63
    if (!std::isfinite(value) || value < lowest || value >= limit)
        return std::nullopt;
    return static_cast<int64_t>(value);
}

} // namespace FloatConversion
