/*
 * Tests the power page's number arithmetic: rounding that sends exact halves down, saturating
 * conversions to int and float, and the range checks and byte codes for typed power factors. Typed
 * texts pass through the decimal reader and then NarrowToFloat, so every check sees the float
 * nearest the text, not the exact decimal; unreadable text becomes 0. An accepted negative factor
 * is coded as its hundredths plus 100, a positive one as its hundredths.
 */
#include "record/power_factor.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

#include "record/NumberReader.h"

namespace kelvora::power {
namespace {

// Exact halves go toward negative infinity, so 94.5 gives 94, -94.5 gives -95, 0.5 gives 0 and
// -0.5 gives -1; every other value goes to the nearest int.
TEST(PowerMath, RoundHalfDownSendsExactHalvesDown) {
    struct Case {
        float x;
        int expected;
    } cases[] = {
        {94.5f, 94}, {-94.5f, -95}, {94.4f, 94}, {94.6f, 95},   {-94.4f, -94}, {-94.6f, -95},
        {0.5f, 0},   {-0.5f, -1},   {0.0f, 0},   {100.0f, 100}, {89.5f, 89},   {1.9999998f, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(RoundHalfDown(c.x), c.expected) << c.x;
}

TEST(PowerMath, RoundHalfDownSaturatesWhatNoIntHolds) {
    // NaN lands on INT_MIN, the same value as negative overflow.
    EXPECT_EQ(RoundHalfDown(std::numeric_limits<float>::quiet_NaN()), INT_MIN);
    EXPECT_EQ(RoundHalfDown(std::numeric_limits<float>::infinity()), INT_MAX);
    EXPECT_EQ(RoundHalfDown(-std::numeric_limits<float>::infinity()), INT_MIN);
    // 3e9 exceeds INT_MAX, about 2.1e9, so it clamps instead of overflowing.
    EXPECT_EQ(RoundHalfDown(3e9f), INT_MAX);
    EXPECT_EQ(RoundHalfDown(-3e9f), INT_MIN);
}

// The page reads a typed factor as a decimal and narrows it to float.
float Typed(const char* text) { return NarrowToFloat(ReadDecimalNumber(text).value_or(0)); }

// For example, -0.8 is coded 100 - 80 = 20 and 0.8 is coded 80. Zero and values strictly between
// -0.8 and 0.8, such as 0.79 and -0.79, are refused.
TEST(PowerMath, PfOutputAcceptsOnlyItsTwoIntervals) {
    struct Case {
        const char* text;
        bool accepted;
        int code;  // only for accepted texts
    } cases[] = {
        {"-0.99", false, 0},  // the nearest float lies just below -0.99
        {"-0.98", true, 2},  {"-0.8", true, 20},  {"0.8", true, 80},  {"1", true, 100},   {"0.79", false, 0},
        {"0", false, 0},     {"-0.79", false, 0}, {"1.01", false, 0}, {"0.95", true, 95}, {"-0.9", true, 10},
    };
    for (const auto& c : cases) {
        const float p = Typed(c.text);
        EXPECT_EQ(PfOutputAccepted(p), c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_EQ(PfOutputCode(p), c.code) << c.text;
        }
    }
}

// The percent comes from the float, so 0.895 becomes 89, just outside the accepted 90 to 100. The
// 1e30 text fits a float, but its percent saturates to INT_MAX.
TEST(PowerMath, CompensationPercentNarrowsToFloatBeforeRounding) {
    struct Case {
        std::string text;
        int percent;
        bool accepted;
        int code;
    } cases[] = {
        {"0.9", 90, true, 90},   {"-0.9", -90, true, 10}, {"-0.99", -99, true, 1},
        {"0.895", 89, false, 0}, {"1", 100, true, 100},   {"1.01", 101, false, 0},
        {"-1", -100, false, 0},  {"0.955", 95, true, 95}, {"1" + std::string(30, '0'), INT_MAX, false, 0},
    };
    for (const auto& c : cases) {
        const int m = CompensationPercent(Typed(c.text.c_str()));
        EXPECT_EQ(m, c.percent) << c.text;
        EXPECT_EQ(CompensationPercentAccepted(m), c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_EQ(CompensationCode(m), c.code) << c.text;
        }
    }
}

TEST(PowerMath, CompensationCodeIsThePercentOrItsComplementOverTheWholeRange) {
    // -99 gives 1 and -90 gives 10; no accepted percent maps outside 1 to 100.
    for (int m = 90; m <= 100; ++m) EXPECT_EQ(CompensationCode(m), m) << m;
    for (int m = -99; m <= -90; ++m) EXPECT_EQ(CompensationCode(m), m + 100) << m;
}

TEST(PowerMath, NarrowingSaturatesBeyondTheFloatRange) {
    // Values beyond the float range become infinities, never an out-of-range conversion, which the
    // language leaves undefined.
    EXPECT_EQ(NarrowToFloat(1e300), std::numeric_limits<float>::infinity());
    EXPECT_EQ(NarrowToFloat(-1e300), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(NarrowToFloat(0.5), 0.5f);
}

}  // namespace
}  // namespace kelvora::power
