// The record in plain words: every field of the group table has a title in
// both languages, values carry their units and choices their names, the
// compare puts and marks the differences first, and the commissioning report
// holds the cover, what it lacks, the settings, the signatures and the
// session's whole journal.
#include "record/report.h"

#include <gtest/gtest.h>

#include <fstream>

#include "log/event_log.h"
#include "record/plain_words.h"
#include "record/snapshot.h"
#include "support/fast_link.h"
#include "support/temp_dir.h"

namespace kelvora {
namespace {

using record::Json;

// True when part occurs anywhere in text.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Each field of the group table must have a title in English and in Chinese, free of underscores
// so record names never show; the Modbus slave group is built per address, so it is checked under
// its own name for address 7.
TEST(PlainWords, EveryFieldOfTheGroupTableHasATitleInBothLanguages) {
    for (const record::GroupSpec& g : record::Groups())
        for (const record::FieldSpec& f : g.fields) {
            EXPECT_TRUE(record::HasFieldTitle(g.name, f.name)) << g.name << "." << f.name;
            // Words, not the record's own names ("hv_export_limit").
            for (bool chinese : {false, true}) {
                const std::string title = record::FieldTitle(g.name, f.name, chinese);
                EXPECT_FALSE(title.empty()) << g.name << "." << f.name;
                EXPECT_EQ(title.find('_'), std::string::npos) << g.name << "." << f.name << ": " << title;
            }
        }
    for (const record::FieldSpec& f : record::ModbusSlaveGroup(7).fields)
        EXPECT_TRUE(record::HasFieldTitle("modbus_slave_7", f.name)) << f.name;
}

// Switches read on or off, numbers take their unit, choices their name; an unknown choice shows
// its number marked unknown, and the RPR recovery 5 shows as 2.5 s with its 5 × 0.5 s working.
TEST(PlainWords, ValuesCarryTheirUnitsAndChoicesTheirNames) {
    struct Case {
        const char* group;
        const char* field;
        Json value;
        const char* english;
        const char* chinese;
    };
    const Case cases[] = {
        {"export_control", "hv_export_limit", true, "on", "开启"},
        {"export_control", "dred", false, "off", "关闭"},
        {"export_control", "ct_ratio", 120, "120", "120"},
        {"export_control", "installed_capacity", 99.5, "99.5 kW", "99.5 kW"},
        {"comm_timeout", "seconds", 60, "60 s", "60 s"},
        {"uk_safety", "limit_current", 16, "16 A", "16 A"},
        {"uk_safety", "environment", 2, "high voltage", "高压"},
        {"meter_wiring", "mode", 1, "three-wire three-phase", "三相三线"},
        // A choice the table does not know is shown as the number it is.
        {"meter_wiring", "mode", 7, "7 (unknown)", "7 (未知)"},
        {"relays", "ovgr_contact", 2, "normally closed", "常闭"},
        {"relays", "rpr_recovery", 5, "2.5 s (5 × 0.5 s)", "2.5 s (5 × 0.5 s)"},
        {"remote_control", "reactive_power", -20, "-20 kvar", "-20 kvar"},
        {"lan", "ip_address", "192.168.1.200", "192.168.1.200", "192.168.1.200"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(record::PlainValue(c.group, c.field, c.value, false), c.english) << c.group << "." << c.field;
        EXPECT_EQ(record::PlainValue(c.group, c.field, c.value, true), c.chinese) << c.group << "." << c.field;
    }
    EXPECT_EQ(record::FieldTitle("export_control", "hv_export_limit", false), "High-voltage export limit");
    EXPECT_EQ(record::FieldTitle("export_control", "ct_ratio", false), "CT ratio");
}

// A connected simulator with a known serial, so reports and footers can be checked for it.
struct ReportOfSimulator : ::testing::Test {
    void SetUp() override {
        link.sim.SetSerial("2406HV0000001234");
        ASSERT_TRUE(link.Connect());
    }
    test::SimSession link;
};

// b changes two export fields and the OVGR contact, and fails the meter wiring read.
TEST_F(ReportOfSimulator, CompareListsTheDifferencesFirstInPlainWordsAndMarksThem) {
    const Json a = record::TakeSnapshot(*link.session);
    Json b = a;
    b["groups"]["export_control"]["fields"]["ct_ratio"]["value"] = 150;
    b["groups"]["export_control"]["fields"]["hv_export_limit"]["value"] = true;
    b["groups"]["relays"]["fields"]["ovgr_contact"]["value"] = 1;
    b["groups"]["meter_wiring"] = Json{{"ok", false}, {"error", "no valid answer to the meter wiring query"}};

    // The arguments ask for every row, equal ones included, in English.
    const auto rows = record::CompareRows(a, b, true, false);
    ASSERT_GT(rows.size(), 10u);
    // The table of changes: what differs, in group order, before every equal row.
    struct Change {
        const char* groupTitle;
        const char* title;
        const char* other;
    };
    const Change changes[] = {
        {"Export limitation", "High-voltage export limit", "on"},
        {"Export limitation", "CT ratio", "150"},
        {"Meter wiring", "Meter wiring", "(read failed)"},
        {"OVGR and RPR relays", "OVGR initial contact state", "normally open"},
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(rows[i].differs);
        EXPECT_EQ(rows[i].groupTitle, changes[i].groupTitle);
        EXPECT_EQ(rows[i].title, changes[i].title);
        EXPECT_EQ(rows[i].b, changes[i].other);
    }
    for (size_t i = std::size(changes); i < rows.size(); ++i) EXPECT_FALSE(rows[i].differs) << rows[i].title;
    // The mark is chosen by whether the row differs and by the language.
    EXPECT_STREQ(record::DiffersMark(true, false), "≠ differs");
    EXPECT_STREQ(record::DiffersMark(false, true), "= 相同");

    // Only the differences unless asked, in Chinese too.
    const auto zh = record::CompareRows(a, b, false, true);
    ASSERT_EQ(zh.size(), std::size(changes));
    EXPECT_EQ(zh[0].title, "高压防逆流");
    EXPECT_EQ(zh[0].b, "开启");
    EXPECT_EQ(zh[2].b, "(读取失败)");
}

TEST_F(ReportOfSimulator, ReportHoldsCoverSettingsInPlainWordsLimitsSignaturesAndTheWholeJournal) {
    // The snapshot includes Modbus address 3 and a failed meter wiring group, so the report must
    // show both the slave's registers and what could not be read.
    Json s = record::TakeSnapshot(*link.session, {{3}, {}});
    s["groups"]["meter_wiring"] = Json{{"ok", false}, {"error", "no valid answer to the meter wiring query"}};
    const record::ReportCover cover{"Riverside Solar", "Unit 4, Mill Lane", "Ada Owner",
                                    "Ivo Installer",   "Sunwork Ltd",       "2026-12-14"};
    // The journal outlives a cleared event list.
    EventLog log([] { return platform::LocalTime{2026, 12, 14, 9, 5, 7, 0, 1}; });
    log.LogEvent("DataLogger connection lost (poll), reconnecting...", "DataLogger连接断开(轮询)，正在重连...");
    // Clearing the event list leaves the journal intact, so the report must show both events.
    log.Clear();
    log.LogEvent("Set CT Successfully!", "设置CT成功!");

    const std::string en = record::ReportHtml(s, cover, log.Journal(), record::ReportLanguage::kEnglish);
    for (const char* part : {"Riverside Solar",
                             "Unit 4, Mill Lane",
                             "Ada Owner",
                             "Ivo Installer",
                             "Sunwork Ltd",
                             "2026-12-14",
                             "2406HV0000001234",
                             "Firmware version",
                             "High-voltage export limit",
                             "CT ratio",
                             "Timeout</td><td width=\"45%\">60 s",
                             "Could not be read from the logger",
                             "no valid answer to the meter wiring query",
                             "not written back by a restore",
                             "Inverter registers, Modbus address 3",
                             "Installed capacity and upper power limit",
                             "Signature",
                             "Plant owner",
                             "2026-12-14 09:05:07",
                             "DataLogger connection lost (poll), reconnecting...",
                             "Set CT Successfully!"})
        EXPECT_TRUE(Has(en, part)) << part;
    // Internal names stay out of the words.
    for (const char* name : {"hv_export_limit", "ovgr_contact", "ct_ratio", "comm_timeout"})
        EXPECT_FALSE(Has(en, name)) << name;
    // Export control comes before protection, protection before the network; the signatures before the appendix.
    EXPECT_LT(en.find("Export control"), en.find("Protection"));
    EXPECT_LT(en.find("Protection"), en.find("Network and protocols"));
    EXPECT_LT(en.find("Signature"), en.find("Appendix"));

    const std::string zh = record::ReportHtml(s, cover, log.Journal(), record::ReportLanguage::kChinese);
    for (const char* part :
         {"调试报告", "Riverside Solar", "高压防逆流", "CT变比", "签名", "电站业主", "无法从数据采集器读取",
          "恢复时不会写回", "DataLogger连接断开(轮询)，正在重连...", "设置CT成功!"})
        EXPECT_TRUE(Has(zh, part)) << part;

    // The footer names the logger's serial and the page number out of the given total.
    EXPECT_EQ(record::ReportFooter(s, record::ReportLanguage::kEnglish, 2, 5),
              "Commissioning report · Logger 2406HV0000001234 · Page 2 of 5");
}

// A missing file gives an empty cover; quotes and Chinese text survive a save, a line break
// becomes a space, and the date is not stored.
TEST(ReportCover, IsRememberedInAFileOfItsOwn) {
    test::TempDir dir;
    const std::string path = dir.File("report.ini");
    EXPECT_EQ(record::LoadReportCover(path), record::ReportCover{});
    record::ReportCover cover{"Plant \"A\"", "Site", "Owner 业主", "Installer", "Company\nLtd", "2026-12-14"};
    ASSERT_TRUE(record::SaveReportCover(path, cover));
    const record::ReportCover back = record::LoadReportCover(path);
    EXPECT_EQ(back.plant, "Plant \"A\"");
    EXPECT_EQ(back.owner, "Owner 业主");
    EXPECT_EQ(back.company, "Company Ltd");  // one line
    EXPECT_EQ(back.date, "");                // the date is the report's own
}

}  // namespace
}  // namespace kelvora
