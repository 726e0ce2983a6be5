#include "model/FloatConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace {

struct ToFloatCase {
    int64_t integer;
    float expected;
};

void PrintTo(const ToFloatCase& c, std::ostream* os)
{
    *os << c.integer;
}

class IntegerToFloat : public ::testing::TestWithParam<ToFloatCase> {};

TEST_P(IntegerToFloat, GivesTheNearestFloatTiesToEven)
{
    const auto& c = GetParam();
    const float result = FloatConversion::toFloat(c.integer);
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(std::signbit(result), std::signbit(c.expected));
}

constexpr int64_t p24 = int64_t{1} << 24;

INSTANTIATE_TEST_SUITE_P(Table, IntegerToFloat,
                         ::testing::Values(ToFloatCase{0, 0.0f}, ToFloatCase{-10, -10.0f},
                                           ToFloatCase{65526, 65526.0f}, // a 2-byte -10 read unsigned
                                           ToFloatCase{p24, 16777216.0f},
                                           ToFloatCase{p24 + 1, 16777216.0f},   // tie: to the even 2^24
                                           ToFloatCase{p24 + 3, 16777220.0f},   // tie: to the even 2^24 + 4
                                           ToFloatCase{p24 + 2, 16777218.0f},   // exact
                                           ToFloatCase{-(p24 + 1), -16777216.0f},
                                           ToFloatCase{std::numeric_limits<int64_t>::max(), 9223372036854775808.0f},
                                           ToFloatCase{std::numeric_limits<int64_t>::min(), -9223372036854775808.0f}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

struct ToIntegerCase {
    float value;
    std::optional<int64_t> expected;
};

void PrintTo(const ToIntegerCase& c, std::ostream* os)
{
    *os << c.value;
}

class FloatToInteger : public ::testing::TestWithParam<ToIntegerCase> {};

TEST_P(FloatToInteger, TruncatesTowardZeroOrGivesNothing)
{
    const auto& c = GetParam();
    EXPECT_EQ(FloatConversion::toInteger(c.value), c.expected) << "value " << c.value;
}

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float two63 = 9223372036854775808.0f;

INSTANTIATE_TEST_SUITE_P(
    Table, FloatToInteger,
    ::testing::Values(ToIntegerCase{10.9f, 10}, ToIntegerCase{-10.9f, -10}, ToIntegerCase{10.0f, 10},
                      ToIntegerCase{-0.5f, 0}, ToIntegerCase{-0.0f, 0}, ToIntegerCase{16777216.0f, p24},
                      ToIntegerCase{-two63, std::numeric_limits<int64_t>::min()}, // the lowest bound is inside
                      ToIntegerCase{std::nextafter(two63, 0.0f), 9223371487098961920},
                      ToIntegerCase{two63, std::nullopt}, // the upper bound is outside
                      ToIntegerCase{std::nextafter(-two63, -inf), std::nullopt}, ToIntegerCase{inf, std::nullopt},
                      ToIntegerCase{-inf, std::nullopt},
                      ToIntegerCase{std::numeric_limits<float>::quiet_NaN(), std::nullopt},
                      ToIntegerCase{std::numeric_limits<float>::max(), std::nullopt}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

} // namespace
