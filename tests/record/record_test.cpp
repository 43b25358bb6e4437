// The commissioning record against the in-process simulator: what a snapshot
// holds, failed reads and refused writes reported as such, restores that
// need a confirmation, and the file layout against a fixture.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "link/function_codes.h"
#include "log/event_log.h"
#include "record/export_writes.h"
#include "record/remote_writes.h"
#include "record/snapshot.h"
#include "support/fast_link.h"
#include "support/temp_dir.h"

namespace kelvora {
namespace {

using record::Json;
using record::RestoreStatus;

// Reads the version 1 layout fixture from the directory given by RECORD_FIXTURES; the layout and
// compare tests start from it.
Json Fixture() {
    std::ifstream in(std::string(RECORD_FIXTURES) + "/snapshot_fixture_v1.json");
    return Json::parse(in);
}

// The serial is set before connecting, so snapshots record it and the identity checks of a restore
// compare against it; SetUp stops the test if the connection fails.
struct Connected : ::testing::Test {
    void SetUp() override {
        link.sim.SetSerial("2406HV0000001234");
        ASSERT_TRUE(link.Connect());
    }
    // Valid only once SetUp has connected.
    TarnDataLog& session() { return *link.session; }
    test::SimSession link;
};

TEST_F(Connected, SnapshotHoldsEveryGroupWithPlainNamesUnitsAndTheLoggersValues) {
    // {3} adds the group for Modbus address 3, and the empty group list takes every group of the
    // table, which is why the loop below expects each one.
    const Json s = record::TakeSnapshot(session(), {{3}, {}});
    EXPECT_EQ(record::CheckSnapshot(s), std::nullopt);
    EXPECT_EQ(s["format"], record::kFormat);
    EXPECT_EQ(s["logger"]["serial_number"], "2406HV0000001234");
    EXPECT_TRUE(s["complete"].get<bool>());
    for (const record::GroupSpec& g : record::Groups()) {
        if (g.name == "apn") {  // a version 0 logger does not report it
            EXPECT_FALSE(s["groups"].contains("apn"));
            continue;
        }
        ASSERT_TRUE(s["groups"].contains(g.name)) << g.name;
        EXPECT_TRUE(s["groups"][g.name]["ok"].get<bool>()) << g.name << ": " << s["groups"][g.name].dump();
    }
    // The simulator's own values, by plain name.
    EXPECT_EQ(record::GroupValues(s, "comm_timeout"), (Json{{"enabled", false}, {"seconds", 60}}));
    EXPECT_EQ(s["groups"]["comm_timeout"]["fields"]["seconds"]["unit"], "s");
    EXPECT_EQ(record::GroupValues(s, "compensation")["ct_ratio"], 200);
    EXPECT_DOUBLE_EQ(record::GroupValues(s, "compensation")["power_factor"].get<double>(), 0.95);
    // Part 1 of the slave's registers holds 31 values and part 4 holds one.
    EXPECT_EQ(record::GroupValues(s, "modbus_slave_3")["part1"].size(), 31u);
    EXPECT_EQ(record::GroupValues(s, "modbus_slave_3")["part4"].size(), 1u);
}

TEST_F(Connected, FailedReadIsRecordedAsFailedNeverAsEmptyValues) {
    // Each Refuse(1) refuses its function once, so this snapshot fails both groups and the
    // snapshot taken further down finds the logger answering again.
    link.sim.InjectFault(0xC2, sim::Fault::Refuse(1));              // the timeout read
    link.sim.InjectFault(fn::kMeterConfig, sim::Fault::Refuse(1));  // the meter table read
    const Json s = record::TakeSnapshot(session());
    EXPECT_EQ(record::CheckSnapshot(s), std::nullopt);
    for (const char* failed : {"comm_timeout", "meter"}) {
        const Json& g = s["groups"][failed];
        EXPECT_FALSE(g["ok"].get<bool>()) << failed;
        // A failed group carries its error and no fields at all, and CheckSnapshot still accepts
        // the snapshot as well formed.
        EXPECT_FALSE(g.contains("fields")) << failed;
        EXPECT_NE(g["error"].get<std::string>(), "") << failed;
    }
    // The meter wiring group is not hit by the meter table's refusal.
    EXPECT_TRUE(s["groups"]["meter_wiring"]["ok"].get<bool>());

    // Compared with a good snapshot, the failed groups show as such, and only they.
    const Json good = record::TakeSnapshot(session());
    // Four differences: the two comm_timeout fields, each shown as "(read failed)" against the
    // good value, then the meter group's entries.
    const auto d = record::Compare(s, good);
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ((std::vector<std::string>{d[0].group, d[0].field, d[0].a, d[0].b}),
              (std::vector<std::string>{"comm_timeout", "enabled", "(read failed)", "off"}));
    EXPECT_EQ((std::vector<std::string>{d[1].group, d[1].field, d[1].a, d[1].b}),
              (std::vector<std::string>{"comm_timeout", "seconds", "(read failed)", "60"}));
    EXPECT_EQ(d[2].group, "meter");

    // ...and it is never written back.
    const auto outcomes = record::Restore(session(), s, {{"comm_timeout"}, ""});
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, RestoreStatus::kNotSent);
    EXPECT_EQ(outcomes[0].detail, "its read failed when the snapshot was taken");
}

// The callback runs before each group with the count done so far; returning false stops. Calls
// with 0 and 1 return true and the call with 2 returns false, so three calls are made, two groups
// are read and the snapshot is marked incomplete.
TEST_F(Connected, StopsBetweenGroupsWhenCancelled) {
    std::vector<std::string> asked;
    const Json s = record::TakeSnapshot(session(), {}, [&](size_t done, size_t, const std::string& group) {
        asked.push_back(group);
        return done < 2;
    });
    EXPECT_FALSE(s["complete"].get<bool>());
    EXPECT_EQ(s["groups"].size(), 2u);
    EXPECT_EQ(asked.size(), 3u);
}

TEST_F(Connected, RestoreReportsEachGroupAsVerifiedRefusedOrFailed) {
    // Only five groups are read, which keeps the request log that follows short.
    Json s = record::TakeSnapshot(
        session(), {{}, {"compensation", "comm_timeout", "meter_wiring", "uk_safety", "export_control"}});
    // A wiring the logger does not hold, so that its write goes out.
    s["groups"]["meter_wiring"]["fields"]["mode"]["value"] = 2;
    // A value the checks refuse: nothing of its group is sent.
    s["groups"]["comm_timeout"]["fields"]["seconds"]["value"] = 5000;
    // A capacity the restore cannot set: it travels with the phase count, which no read gives.
    s["groups"]["export_control"]["fields"]["installed_capacity"]["value"] = 99.5;
    // A write the logger refuses.
    link.sim.InjectFault(0xBF, sim::Fault::Refuse());
    link.sim.ClearRequests();
    EventLog events;
    // One outcome comes back for each asked group, "nonsense" included, and they are keyed by
    // group below instead of relying on their order.
    const auto outcomes = record::Restore(
        session(), s, {{"comm_timeout", "meter_wiring", "compensation", "export_control", "nonsense"}, ""},
        [&](const std::string& en, const std::string& zh) { events.LogEvent(en, zh); });
    ASSERT_EQ(outcomes.size(), 5u);
    std::map<std::string, record::GroupOutcome> by;
    for (const auto& o : outcomes) by.emplace(o.group, o);
    // The logger already holds the snapshot's compensation: nothing of it is sent.
    EXPECT_EQ(by.at("compensation").status, RestoreStatus::kUnchanged);
    // At least one 0x46 request goes out, yet none carries 1 as its first payload byte.
    EXPECT_TRUE(link.RequestsOf(0x46).size() >= 1);
    for (const auto& q : link.sim.Requests()) EXPECT_FALSE(q.function == 0x46 && q.payload.at(0) == 1);
    // 5000 seconds fails the checks, so the group is refused before sending, with the offending
    // field named in the detail.
    EXPECT_EQ(by.at("comm_timeout").status, RestoreStatus::kRefused);
    EXPECT_NE(by.at("comm_timeout").detail.find("seconds"), std::string::npos) << by.at("comm_timeout").detail;
    // A write the logger itself refuses is kFailed, whereas kRefused marks what the restore
    // refuses before sending.
    EXPECT_EQ(by.at("meter_wiring").status, RestoreStatus::kFailed);
    EXPECT_EQ(by.at("export_control").status, RestoreStatus::kRefused);
    EXPECT_NE(by.at("export_control").detail.find("installed_capacity"), std::string::npos)
        << by.at("export_control").detail;
    // The installed capacity is refused, so the group sends no 0x42 request.
    EXPECT_TRUE(link.RequestsOf(0x42).empty());
    EXPECT_EQ(by.at("nonsense").status, RestoreStatus::kRefused);
    // Nor does the refused timeout group send anything.
    EXPECT_TRUE(link.RequestsOf(0xC1).empty());
    // The refused write is sent once and is not retried.
    EXPECT_EQ(link.RequestsOf(0xBF).size(), 1u);
    // The pages' own event pairs, in both languages.
    std::vector<std::string> english, chinese;
    for (const auto& e : events.englishEvents()) english.push_back(e.text);
    for (const auto& e : events.chineseEvents()) chinese.push_back(e.text);
    // Only the failed write logs an event, and its text, double space included, must match the
    // page's own wording exactly; refused groups log nothing.
    EXPECT_EQ(english, (std::vector<std::string>{"Set  Meter Wiring Method Unsuccessfully!"}));
    EXPECT_EQ(chinese, (std::vector<std::string>{"设置电表接线方式失败!"}));
}

// Export limitation comes back through the LAN and power pages' own checks:
// what is on but off in the snapshot is closed first, then the rest opened,
// and the ratios set; a switch the logger's checks refuse is named.
TEST_F(Connected, ExportControlIsRestoredThroughThePagesChecks) {
    const Json before = record::TakeSnapshot(session(), {{}, {"export_control"}});
    ASSERT_TRUE(before["groups"]["export_control"]["ok"].get<bool>());
    EXPECT_FALSE(record::GroupValues(before, "export_control")["arcb"].get<bool>());
    // The state to come back from: ARCB on, another PT ratio.
    ASSERT_TRUE(export_writes::SwitchArcb(session(), true).written.Ok());
    ASSERT_TRUE(export_writes::WritePtRatio(session(), 7).Ok());
    const Json changed = record::TakeSnapshot(session(), {{}, {"export_control"}});
    EXPECT_EQ(record::Compare(before, changed).size(), 2u);

    // Back to the first snapshot: PT set, ARCB closed.
    EventLog events;
    link.sim.ClearRequests();
    auto outcomes = record::Restore(session(), before, {{"export_control"}, ""},
                                    [&](const std::string& en, const std::string& zh) { events.LogEvent(en, zh); });
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, RestoreStatus::kVerified) << outcomes[0].detail;
    std::vector<std::string> english;
    for (const auto& e : events.englishEvents()) english.push_back(e.text);
    // The PT ratio event is logged before the ARCB close event.
    EXPECT_EQ(english,
              (std::vector<std::string>{"Set Ratio of PT Successfully!", "Close ARCB Function Successfully!"}));
    EXPECT_TRUE(record::Compare(before, record::TakeSnapshot(session(), {{}, {"export_control"}})).empty());

    // And forward again: compensation excludes ARCB, so ARCB opens only
    // after compensation, on in the restored snapshot, is closed.
    ASSERT_TRUE(export_writes::SwitchCompensation(session(), true).written.Ok());
    outcomes = record::Restore(session(), changed, {{"export_control"}, ""});
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, RestoreStatus::kVerified) << outcomes[0].detail;
    EXPECT_TRUE(record::Compare(changed, record::TakeSnapshot(session(), {{}, {"export_control"}})).empty());

    // Compensation with ARCB is a pair the power page refuses: the restore
    // stops there, naming the switch, and sends no compensation request.
    Json both = changed;
    // Compensation and ARCB on together is a pair the checks refuse.
    both["groups"]["export_control"]["fields"]["power_compensation"]["value"] = true;
    link.sim.ClearRequests();
    outcomes = record::Restore(session(), both, {{"export_control"}, ""});
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, RestoreStatus::kRefused);
    // rfind with position 0 tests that the detail starts with the field's name.
    EXPECT_EQ(outcomes[0].detail.rfind("power_compensation: ", 0), 0u) << outcomes[0].detail;
    // No 0x47 request goes out once the pair is refused.
    EXPECT_TRUE(link.RequestsOf(0x47).empty());
}

// Remote set points reach the plant at once: a restore sends only those that
// differ, through the remote control page's checks, and reads them back.
TEST_F(Connected, RemoteControlRestoreSendsOnlyTheSetPointsThatDiffer) {
    const Json before = record::TakeSnapshot(session(), {{}, {"remote_control"}});
    ASSERT_TRUE(before["groups"]["remote_control"]["ok"].get<bool>());
    ASSERT_TRUE(remote_writes::WriteActivePower(session(), 500).Ok());
    // Two set points are changed, giving the two differences asserted just below.
    ASSERT_TRUE(remote_writes::WritePercent(session(), 55).Ok());
    const Json changed = record::TakeSnapshot(session(), {{}, {"remote_control"}});
    ASSERT_EQ(record::Compare(before, changed).size(), 2u);

    EventLog events;
    link.sim.ClearRequests();
    auto outcomes = record::Restore(session(), before, {{"remote_control"}, ""},
                                    [&](const std::string& en, const std::string& zh) { events.LogEvent(en, zh); });
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, RestoreStatus::kVerified) << outcomes[0].detail;
    // Exactly two set requests, one for each set point that differs; the others are left alone.
    EXPECT_EQ(link.RequestsOf(fn::kSetRemoteControlItem).size(), 2u);
    std::vector<std::string> english;
    for (const auto& e : events.englishEvents()) english.push_back(e.text);
    EXPECT_EQ(english,
              (std::vector<std::string>{"Set Active_Power Successfully!", "Set Active_Power Perc Successfully!"}));

    // Values the page would refuse are refused here too, before anything is sent.
    for (const auto& [field, value] : std::vector<std::pair<const char*, Json>>{
             {"power_factor", 50}, {"active_power_percent", 12.5}, {"reactive_power", 16777217}}) {
        SCOPED_TRACE(field);
        Json wrong = before;
        wrong["groups"]["remote_control"]["fields"][field]["value"] = value;
        link.sim.ClearRequests();
        outcomes = record::Restore(session(), wrong, {{"remote_control"}, ""});
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].status, RestoreStatus::kRefused);
        // The detail starts with the refused field's name and nothing is sent.
        EXPECT_EQ(outcomes[0].detail.rfind(field, 0), 0u) << outcomes[0].detail;
        EXPECT_TRUE(link.RequestsOf(fn::kSetRemoteControlItem).empty());
    }
}

// A value that passes the checks but reads back otherwise is reported kDiffers with the value read
// back, never kVerified.
TEST_F(Connected, ReadBackThatDiffersIsNotReportedAsVerified) {
    Json s = record::TakeSnapshot(session(), {{}, {"compensation"}});
    // 0.951 passes the checks but the logger keeps whole percents.
    s["groups"]["compensation"]["fields"]["power_factor"]["value"] = 0.951;
    const auto outcomes = record::Restore(session(), s, {{"compensation"}, ""});
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, RestoreStatus::kDiffers);
    EXPECT_NE(outcomes[0].detail.find("power_factor reads 0.95"), std::string::npos) << outcomes[0].detail;
}

TEST_F(Connected, IdentityBoundGroupsNeedTheTargetSerialConfirmed) {
    Json s = record::TakeSnapshot(session(), {{}, {"lan", "inverters"}});
    // The DNS and box number are changed so that both writes have to go out.
    s["groups"]["lan"]["fields"]["dns"]["value"] = "192.168.1.9";
    s["groups"]["inverters"]["fields"]["box_number"]["value"] = 3;
    // LAN needs the target's serial confirmed; compensation needs no confirmation.
    EXPECT_NE(record::ConfirmationNeeded(session(), s, {"lan"}), "");
    EXPECT_EQ(record::ConfirmationNeeded(session(), s, {"compensation"}), "");
    link.sim.ClearRequests();
    // A wrong confirmation refuses both groups, naming the connected logger's serial, and neither
    // set request goes out.
    for (const auto& o : record::Restore(session(), s, {{"lan", "inverters"}, "some other serial"})) {
        EXPECT_EQ(o.status, RestoreStatus::kRefused) << o.group;
        EXPECT_NE(o.detail.find("2406HV0000001234"), std::string::npos) << o.detail;
    }
    EXPECT_TRUE(link.RequestsOf(fn::kSetLanAddresses).empty());
    EXPECT_TRUE(link.RequestsOf(fn::kSetInverterAddressList).empty());
    // Confirmed with the connected logger's serial, both groups are written and verified, with one
    // LAN set request.
    for (const auto& o : record::Restore(session(), s, {{"lan", "inverters"}, "2406HV0000001234"}))
        EXPECT_EQ(o.status, RestoreStatus::kVerified) << o.group << ": " << o.detail;
    EXPECT_EQ(link.RequestsOf(fn::kSetLanAddresses).size(), 1u);
}

// The snapshot comes from one logger and is restored onto another: the confirmation asked for
// names the snapshot's serial, and what confirms it is the target's serial.
TEST(RestoreToAnotherLogger, IsRefusedWithoutConfirmationAndDoneWithIt) {
    Json s;
    {
        test::SimSession first;
        first.sim.SetSerial("2406HV0000000001");
        ASSERT_TRUE(first.Connect());
        s = record::TakeSnapshot(*first.session, {{}, {"comm_timeout"}});
    }
    // 90 seconds differs from what the second logger holds, so a write is needed.
    s["groups"]["comm_timeout"]["fields"]["seconds"]["value"] = 90;
    test::SimSession second;
    second.sim.SetSerial("2406HV0000000002");
    ASSERT_TRUE(second.Connect());
    const std::string why = record::ConfirmationNeeded(*second.session, s, {"comm_timeout"});
    EXPECT_NE(why.find("2406HV0000000001"), std::string::npos) << why;

    // Without confirmation the group is refused and no 0xC1 request is sent.
    auto outcomes = record::Restore(*second.session, s, {{"comm_timeout"}, ""});
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, RestoreStatus::kRefused);
    EXPECT_TRUE(second.RequestsOf(0xC1).empty());

    outcomes = record::Restore(*second.session, s, {{"comm_timeout"}, "2406HV0000000002"});
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, RestoreStatus::kVerified) << outcomes[0].detail;
}

// For every field of the fixture's successful groups, a live snapshot has the same field with the
// same unit; then a save and load of the live snapshot must give it back equal.
TEST(SnapshotFile, FixtureHasTheLayoutAndALiveSnapshotTheSameNamesAndUnits) {
    const Json fixture = Fixture();
    EXPECT_EQ(record::CheckSnapshot(fixture), std::nullopt);

    test::SimSession link;
    ASSERT_TRUE(link.Connect());
    const Json live = record::TakeSnapshot(*link.session);
    for (const auto& [name, group] : fixture["groups"].items()) {
        // Failed groups hold no fields, so there is nothing to match.
        if (!group["ok"].get<bool>()) continue;
        for (const auto& [field, entry] : group["fields"].items()) {
            ASSERT_TRUE(live["groups"][name]["fields"].contains(field)) << name << "." << field;
            EXPECT_EQ(live["groups"][name]["fields"][field]["unit"], entry["unit"]) << name << "." << field;
        }
    }
    for (const char* key : {"format", "taken", "program", "logger", "complete", "groups"})
        EXPECT_TRUE(live.contains(key)) << key;

    // Saved and loaded, it reads back the same.
    test::TempDir dir;
    std::string error;
    ASSERT_TRUE(record::SaveSnapshot(live, dir.File("s.json"), error)) << error;
    const auto loaded = record::LoadSnapshot(dir.File("s.json"), error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(*loaded, live);
}

// Each case changes one thing in the fixture, and CheckSnapshot must return a fault whose text
// contains the expected name; the fixture's meter_wiring group is a failed one, which is why
// giving it fields is a fault.
TEST(SnapshotFile, LayoutFaultsAreNamed) {
    struct Case {
        const char* what;
        std::function<void(Json&)> change;
        const char* expected;
    };
    const Case cases[] = {
        {"no format", [](Json& s) { s.erase("format"); }, "\"format\""},
        {"a later format", [](Json& s) { s["format"] = 2; }, "format 2"},
        {"no serial", [](Json& s) { s["logger"].erase("serial_number"); }, "serial_number"},
        {"a failed group with values", [](Json& s) { s["groups"]["meter_wiring"]["fields"] = Json::object(); },
         "holds values"},
        {"a failed group without its reason", [](Json& s) { s["groups"]["meter_wiring"].erase("error"); }, "error"},
        {"a field without a unit", [](Json& s) { s["groups"]["comm_timeout"]["fields"]["seconds"].erase("unit"); },
         "comm_timeout.seconds"},
        {"a known group missing a field", [](Json& s) { s["groups"]["comm_timeout"]["fields"].erase("enabled"); },
         "comm_timeout.enabled"},
        {"no ok", [](Json& s) { s["groups"]["compensation"].erase("ok"); }, "compensation"},
    };
    for (const Case& c : cases) {
        Json s = Fixture();
        c.change(s);
        const auto fault = record::CheckSnapshot(s);
        ASSERT_TRUE(fault) << c.what;
        EXPECT_NE(fault->find(c.expected), std::string::npos) << c.what << ": " << *fault;
    }
}

// The power factor change is too small to count, the timeout goes from 60 to 120, and meter_wiring
// turns from failed into a read with mode 2, leaving two differences.
TEST(Compare, ShowsOnlyDifferencesUnlessAskedForAll) {
    const Json a = Fixture();
    Json b = a;
    b["groups"]["comm_timeout"]["fields"]["seconds"]["value"] = 120;
    b["groups"]["compensation"]["fields"]["power_factor"]["value"] = 0.9500000001;  // the same to the logger
    b["groups"]["meter_wiring"] = Json{{"ok", true}, {"fields", {{"mode", {{"value", 2}, {"unit", ""}}}}}};
    const auto d = record::Compare(a, b);
    ASSERT_EQ(d.size(), 2u);
    // In the table's order of groups.
    EXPECT_EQ((std::vector<std::string>{d[0].group, d[0].field, d[0].a, d[0].b}),
              (std::vector<std::string>{"meter_wiring", "mode", "(read failed)", "2"}));
    EXPECT_EQ((std::vector<std::string>{d[1].group, d[1].field, d[1].a, d[1].b}),
              (std::vector<std::string>{"comm_timeout", "seconds", "60", "120"}));
    // Asked for all, every field of the compared groups is listed, equal ones included.
    const auto all = record::Compare(a, b, true);
    EXPECT_EQ(all.size(), 3u + 2u + 2u + 1u);
    EXPECT_TRUE(record::Compare(a, a).empty());
}

}  // namespace
}  // namespace kelvora
