/*
 * Checks the number rules behind power-factor settings. Floats are rounded with exact halves sent
 * down, and values no int holds are saturated. Text is read as numbers from its leading
 * characters, whatever the process locale is. Power-factor and compensation values are accepted
 * only within their intervals and mapped to one-byte codes. Those codes read back as factors.
 */
#include "link/power_math.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <limits>

namespace kelvora::power {
namespace {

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
    // NaN and negative values out of range give INT_MIN. Positive values out of range, such as
    // infinity or 3e9, give INT_MAX.
    EXPECT_EQ(RoundHalfDown(std::numeric_limits<float>::quiet_NaN()), INT_MIN);
    EXPECT_EQ(RoundHalfDown(std::numeric_limits<float>::infinity()), INT_MAX);
    EXPECT_EQ(RoundHalfDown(-std::numeric_limits<float>::infinity()), INT_MIN);
    EXPECT_EQ(RoundHalfDown(3e9f), INT_MAX);
    EXPECT_EQ(RoundHalfDown(-3e9f), INT_MIN);
}

TEST(PowerMath, TextToIntTakesTheLeadingDigits) {
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"100", 100},
        {"  42abc", 42},
        {"-1", -1},
        {"+7", 7},
        {"", 0},
        {"abc", 0},
        {"12.9", 12},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(TextToInt(c.text), c.expected) << c.text;
}

TEST(PowerMath, TextToDoubleIgnoresTheProcessLocale) {
    // A decimal comma locale must not cut "0.9" to 0; skip where none is installed.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because a later setlocale call may overwrite the string that the first
    // call returned.
    std::string saved = previous ? previous : "C";
    bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    EXPECT_DOUBLE_EQ(TextToDouble("0.9"), 0.9);
    EXPECT_DOUBLE_EQ(TextToDouble(" -0.95x"), -0.95);
    EXPECT_DOUBLE_EQ(TextToDouble(""), 0.0);
    EXPECT_DOUBLE_EQ(TextToDouble("abc"), 0.0);
    // 1e300 is far beyond float's range, so narrowing it to float gives infinity.
    EXPECT_EQ(TextToFloat("1e300"), std::numeric_limits<float>::infinity());
    // The locale is restored so the following tests run in whatever locale they started with.
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!switched) GTEST_LOG_(INFO) << "de_DE.UTF-8 not installed: checked in the C locale only";
}

TEST(PowerMath, PfOutputAcceptsOnlyItsTwoIntervals) {
    struct Case {
        const char* text;
        bool accepted;
        int code;  // only for accepted texts
    } cases[] = {
        {"-0.99", false, 0},  // the nearest float lies just below -0.99
        {"-0.98", true, 2},  {"-0.8", true, 20}, {"0.8", true, 80},   {"1", true, 100},
        {"0.79", false, 0},  {"0", false, 0},    {"-0.79", false, 0}, {"1.01", false, 0},
        {"0.95", true, 95},  {"-0.9", true, 10}, {"nan", false, 0},   {"inf", false, 0},
    };
    for (const auto& c : cases) {
        const float p = TextToFloat(c.text);
        EXPECT_EQ(PfOutputAccepted(p), c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_EQ(PfOutputCode(p), c.code) << c.text;
        }
    }
}

TEST(PowerMath, CompensationPercentNarrowsToFloatBeforeRounding) {
    struct Case {
        const char* text;
        int percent;
        bool accepted;
        int code;
    } cases[] = {
        {"0.9", 90, true, 90}, {"-0.9", -90, true, 10},     {"-0.99", -99, true, 1}, {"0.895", 89, false, 0},
        {"1", 100, true, 100}, {"1.01", 101, false, 0},     {"-1", -100, false, 0},  {"0.955", 95, true, 95},
        {"", 0, false, 0},     {"1e30", INT_MAX, false, 0},
    };
    for (const auto& c : cases) {
        const int m = CompensationPercent(TextToFloat(c.text));
        EXPECT_EQ(m, c.percent) << c.text;
        EXPECT_EQ(CompensationPercentAccepted(m), c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_EQ(CompensationCode(m), c.code) << c.text;
        }
    }
}

TEST(PowerMath, CompensationCodeIsThePercentOrItsComplementOverTheWholeRange) {
    for (int m = 90; m <= 100; ++m) EXPECT_EQ(CompensationCode(m), m) << m;
    // Negative percents map to their complement, so -99 gives 1 and -90 gives 10.
    for (int m = -99; m <= -90; ++m) EXPECT_EQ(CompensationCode(m), m + 100) << m;
}

TEST(PowerMath, CodeReadsBackAsAFactor) {
    // Codes from 50 up read as code/100; codes below 50 read as code/100 - 1, so 49 gives 0.49 - 1
    // = -0.51.
    EXPECT_DOUBLE_EQ(PowerFactorFromCode(49), -0.51);
    EXPECT_DOUBLE_EQ(PowerFactorFromCode(50), 0.50);
    EXPECT_DOUBLE_EQ(PowerFactorFromCode(1), -0.99);
    EXPECT_DOUBLE_EQ(PowerFactorFromCode(100), 1.0);
    EXPECT_DOUBLE_EQ(PowerFactorFromCode(0), -1.0);
}

}  // namespace
}  // namespace kelvora::power
