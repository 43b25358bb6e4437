/*
 * These tests check how the LAN page's number helpers read text and check its control layout.
 * TextToLong and TextToDouble are expected to behave like the standard conversions: leading blanks
 * are skipped, trailing junk is ignored, non-numbers give 0, and integers are clamped to the
 * 32-bit range. The decimal point must stay "." whatever the C numeric locale says. The layout
 * must list each nonzero control id once, with the titles in the order given.
 */
#include "pages/settings/lan_numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <set>

#include "pages/settings/lan_layout.h"

namespace kelvora::lan {
namespace {

TEST(LanNumbers, ReadLikeTheStandardConversions) {
    struct Case {
        const char* text;
        long integer;
        double real;
    };
    const Case cases[] = {
        {"276", 276, 276},
        {"  -12abc", -12, -12},
        {"+7", 7, 7},
        {"abc", 0, 0},
        {"", 0, 0},
        {"1.005", 1, 1.005},
        {"-0.5e1", 0, -5},
        {"+-3", 0, 0},
        {"99999999999", 2147483647, 99999999999.0},
        {"-99999999999", -2147483648L, -99999999999.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TextToLong(c.text), c.integer);
        EXPECT_DOUBLE_EQ(TextToDouble(c.text), c.real);
    }
    EXPECT_EQ(TextToFloat("1.005"), 1.005f);
    EXPECT_EQ(Trim(" \t12.5 \n"), "12.5");
}

TEST(LanNumbers, DecimalPointDoesNotFollowTheLocale) {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    // The test is skipped when the system has no German locale; the saved locale is restored
    // afterwards.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale here";
    EXPECT_DOUBLE_EQ(TextToDouble("1.5"), 1.5);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(LanLayout, EveryControlOnceAndTheGroupsInOrder) {
    const PageLayout layout = LanPageLayout();
    std::set<ControlId> seen;
    std::vector<ControlId> titles;
    for (const ControlSpec* c : layout.AllControls()) {
        // Id 0 can appear many times, so it is left out of the uniqueness check.
        if (c->id == 0) continue;
        EXPECT_TRUE(seen.insert(c->id).second) << c->id;
        if (c->kind == ControlKind::Title) titles.push_back(c->id);
    }
    EXPECT_EQ(titles, (std::vector<ControlId>{1192, 1193, 1257, 1258, 1263, 1264}));
    for (ControlId ip : {1151, 1153, 1154, 1156}) EXPECT_EQ(layout.Find(ip)->kind, ControlKind::IpAddress);
    EXPECT_EQ(layout.Find(1410)->kind, ControlKind::ThreeState);
}

}  // namespace
}  // namespace kelvora::lan
