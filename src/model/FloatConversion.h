#pragma once

#include <cstdint>
#include <optional>

// The one place where the camera's integers meet the Floats the user interface works with.
namespace FloatConversion {

// The nearest Float (round to nearest, ties to even): integers above 2^24 in magnitude may not
// be exact, so 2^24 + 1 reads as 2^24.
float toFloat(int64_t value);

// The integer part of value (truncation toward zero: 10.9 -> 10, -10.9 -> -10). Nothing for a
// Float that has no 64-bit integer form: NaN, an infinity, or a value outside [-2^63, 2^63).
std::optional<int64_t> toInteger(float value);

} // namespace FloatConversion
