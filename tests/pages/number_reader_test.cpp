// The one reader of typed numbers, and the LAN page's layout.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <optional>
#include <set>

#include "pages/settings/lan_layout.h"
#include "record/NumberReader.h"

namespace kelvora {
namespace {

// Whole numbers allow a sign and blanks around the digits, but no inner blank, point, exponent or
// hex prefix. Leading zeros stay decimal, so 007 is 7, and one past INT64_MAX is refused rather
// than wrapped.
TEST(NumberReader, WholeNumbersAreDecimalDigitsWithBlanksAround) {
    struct Case {
        const char* text;
        std::optional<int64_t> value;
    };
    const Case cases[] = {
        {"276", 276},
        {"  -12 \t", -12},
        {"+7", 7},
        {"007", 7},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"-12abc", std::nullopt},
        {"1 2", std::nullopt},
        {"1.0", std::nullopt},
        {"0x10", std::nullopt},
        {"1e3", std::nullopt},
        {"+-3", std::nullopt},
        {"-", std::nullopt},
        {"١٢", std::nullopt},  // digits of another script
    };
    for (const Case& c : cases) EXPECT_EQ(ReadWholeNumber(c.text), c.value) << c.text;
}

// A fraction may have digits on one side of the point only, as in +.5 and 5., and a bare integer
// counts. The words nan, inf and infinity are refused, although general float parsers such as
// strtod accept them.
TEST(NumberReader, DecimalFractionsHaveOnePointAndNoExponent) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"1.005", 1.005},
        {" -0.95 ", -0.95},
        {"+.5", 0.5},
        {"5.", 5.0},
        {"12", 12.0},
        {"-0", -0.0},
        {"", std::nullopt},
        {".", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1,5", std::nullopt},
        {"-0.5e1", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"-infinity", std::nullopt},
        {"0x1p3", std::nullopt},
        {"0.9x", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadDecimalNumber(c.text), c.value) << c.text;
    // Beyond the double range: no finite number.
    EXPECT_EQ(ReadDecimalNumber("1" + std::string(400, '0')), std::nullopt);
    // Tabs and newlines are trimmed at both ends as well as spaces.
    EXPECT_EQ(TrimBlanks(" \t12.5 \n"), "12.5");
}

TEST(NumberReader, DecimalPointDoesNotFollowTheLocale) {
    // A null locale argument only queries the current LC_NUMERIC setting.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because the next setlocale call may overwrite the returned string; an absent setting
    // falls back to C.
    const std::string saved = previous ? previous : "C";
    // When this locale is missing, setlocale fails and leaves the setting unchanged, so the skip
    // needs no restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale here";
    EXPECT_EQ(ReadDecimalNumber("1.5"), 1.5);
    // The comma stays refused even while the locale uses it as its decimal separator.
    EXPECT_EQ(ReadDecimalNumber("1,5"), std::nullopt);
    // Restores the saved setting so later tests read numbers under the previous locale.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

// Walks every control of the LAN layout: each non-zero id must be unique, and titles are collected
// in layout order.
TEST(LanLayout, EveryControlOnceAndTheGroupsInOrder) {
    const PageLayout layout = lan::LanPageLayout();
    std::set<ControlId> seen;
    std::vector<ControlId> titles;
    for (const ControlSpec* c : layout.AllControls()) {
        // Id 0 is exempt from the uniqueness check, so any number of such controls may appear.
        if (c->id == 0) continue;
        EXPECT_TRUE(seen.insert(c->id).second) << c->id;
        if (c->kind == ControlKind::Title) titles.push_back(c->id);
    }
    // Reading order: the first column (LAN, ports, SCB), the second (export
    // functions, RCR), then the real-time readings across the page.
    EXPECT_EQ(titles, (std::vector<ControlId>{1192, 1263, 1264, 1257, 1258, 1193}));
    // All four ids must be present and be IP address controls.
    for (ControlId ip : {1151, 1153, 1154, 1156}) EXPECT_EQ(layout.Find(ip)->kind, ControlKind::IpAddress);
    EXPECT_EQ(layout.Find(1410)->kind, ControlKind::ThreeState);
}

}  // namespace
}  // namespace kelvora
