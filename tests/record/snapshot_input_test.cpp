// Snapshot files and logger texts as untrusted input: crafted files through
// load, check, compare and restore; texts that are no UTF-8; inputs and
// outputs that are links, pipes, directories or read-only; a link that drops
// during a snapshot.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "cli/cli.h"
#include "link/function_codes.h"
#include "record/snapshot.h"
#include "support/fast_link.h"
#include "support/file_modes.h"
#include "support/temp_dir.h"

namespace kelvora {
namespace {

using record::Json;

// A snapshot holding every group (the APN of a version 2 logger and one
// Modbus slave too), taken once from the simulator.
const Json& FullSnapshot() {
    // Built once, on the first call, by the lambda, and shared by every test. Tests copy it before
    // changing anything. EXPECT_TRUE stands in the lambda because gtest's ASSERT_* returns void
    // and cannot be used in a lambda that returns a Json. The {3} in the options is what yields
    // the modbus_slave_3 group that later cases edit.
    static const Json full = [] {
        test::SimSession link(2);
        EXPECT_TRUE(link.Connect());
        return record::TakeSnapshot(*link.session, {{3}, {}});
    }();
    return full;
}

// Counts the fields of each group of the full snapshot. This is the number of lines a listing
// Compare (third argument true) gives for that snapshot, as the sum checked at the end of
// ManyFieldsAndManyGroupsLoadAndCompare shows.
size_t FullSnapshotFieldCount() {
    size_t n = 0;
    for (const auto& [name, g] : FullSnapshot()["groups"].items()) n += g["fields"].size();
    return n;
}

// Dumps to text and parses it back, so every crafted value goes through the same ParseSnapshot
// path as a file's contents. It returns nullopt and fills error on refusal.
std::optional<Json> Parsed(const Json& s, std::string& error) { return record::ParseSnapshot(s.dump(), error); }

// Makes three crafted copies per field: the field removed, its value replaced by an object, and
// its "value" key removed. Each copy must be refused with an error naming "group.field".
TEST(CraftedSnapshot, EveryMissingOrWronglyTypedFieldIsNamed) {
    const Json& full = FullSnapshot();
    std::string error;
    ASSERT_TRUE(Parsed(full, error)) << error;
    size_t fields = 0;
    for (const auto& [group, g] : full["groups"].items()) {
        // Fields are only walked for groups that read well, so a failed group here would leave its
        // fields untested; the assert stops that silently passing.
        ASSERT_TRUE(g["ok"].get<bool>()) << group;
        for (const auto& [field, entry] : g["fields"].items()) {
            ++fields;
            const std::string where = group + "." + field;
            Json missing = full;
            missing["groups"][group]["fields"].erase(field);
            EXPECT_FALSE(Parsed(missing, error)) << where;
            EXPECT_NE(error.find(where + " is missing"), std::string::npos) << error;
            // No field of any kind holds an object of another shape.
            Json wrong = full;
            wrong["groups"][group]["fields"][field]["value"] = Json{{"x", 1}};
            EXPECT_FALSE(Parsed(wrong, error)) << where;
            EXPECT_NE(error.find(where + " must be"), std::string::npos) << error;
            Json noValue = full;
            noValue["groups"][group]["fields"][field].erase("value");
            EXPECT_FALSE(Parsed(noValue, error)) << where;
            EXPECT_NE(error.find(where), std::string::npos) << error;
        }
    }
    // A floor on the number of fields walked, so the test cannot pass by checking next to nothing
    // if the snapshot loses groups.
    EXPECT_GT(fields, 60u);
}

TEST(CraftedSnapshot, LayoutFaultsAreRefusedByName) {
    struct Case {
        const char* what;
        std::function<void(Json&)> change;
        // An empty expected text marks a case that must be accepted rather than refused.
        const char* expected;  // a part of the refusal
    };
    // Gives each inverter case a reference to the list value, so the lambda can replace the whole
    // list in one assignment.
    auto inverters = [](Json& s) -> Json& { return s["groups"]["inverters"]["fields"]["inverters"]["value"]; };
    // Entries are counted from 1 in errors: the first inverter row is "entry 1", and addresses[2]
    // in the meter case is reported as "entry 3".
    const Case cases[] = {
        {"an inverter row without its address",
         [&](Json& s) { inverters(s) = Json::parse(R"([{"serial_number":"X"}])"); },
         "inverters.inverters entry 1 has no modbus_address"},
        {"an inverter row without its serial",
         [&](Json& s) { inverters(s) = Json::parse(R"([{"modbus_address":3}])"); }, "entry 1 has no serial_number"},
        {"an inverter address as text",
         [&](Json& s) { inverters(s) = Json::parse(R"([{"serial_number":"X","modbus_address":"3"}])"); },
         "modbus_address must be a whole number"},
        {"an inverter row with more",
         [&](Json& s) { inverters(s) = Json::parse(R"([{"serial_number":"X","modbus_address":3,"y":1}])"); },
         "unknown key \"y\""},
        {"an inverter that is a number", [&](Json& s) { inverters(s) = Json::parse("[7]"); },
         "entry 1 must be an object"},
        {"a switch as text", [](Json& s) { s["groups"]["comm_timeout"]["fields"]["enabled"]["value"] = "yes"; },
         "comm_timeout.enabled must be true or false"},
        {"a list that is none", [](Json& s) { s["groups"]["meter"]["fields"]["addresses"]["value"] = 5; },
         "meter.addresses must be a list"},
        {"a list one short", [](Json& s) { s["groups"]["meter"]["fields"]["precisions"]["value"].erase(0); },
         "meter.precisions must be a list of 22 numbers"},
        {"a register block one long",
         [](Json& s) { s["groups"]["modbus_slave_3"]["fields"]["part4"]["value"].push_back(1); },
         "modbus_slave_3.part4 must be a list of 1 numbers"},
        {"a list entry that is a list",
         [](Json& s) { s["groups"]["meter"]["fields"]["addresses"]["value"][2] = Json::array(); },
         "meter.addresses entry 3 must be a number"},
        {"a text that is a number", [](Json& s) { s["groups"]["lan"]["fields"]["gateway"]["value"] = 7; },
         "lan.gateway must be a text"},
        {"a field a group does not have",
         [](Json& s) {
             // A well-formed field under a name the comm_timeout group does not have is refused,
             // although its shape is fine.
             s["groups"]["comm_timeout"]["fields"]["extra"] = Json{{"value", 1}, {"unit", ""}};
         },
         "comm_timeout.extra is no field of group comm_timeout"},
        {"a field with more than value and unit",
         [](Json& s) { s["groups"]["comm_timeout"]["fields"]["seconds"]["note"] = "x"; },
         "comm_timeout.seconds holds an unknown key \"note\""},
        {"a group with more than ok and fields", [](Json& s) { s["groups"]["scb"]["extra"] = 1; },
         "group scb holds an unknown key \"extra\""},
        {"a group that is a list", [](Json& s) { s["groups"]["scb"] = Json::array(); }, "group scb must be an object"},
        {"ok as text", [](Json& s) { s["groups"]["scb"]["ok"] = "true"; }, "group scb has no \"ok\""},
        {"a key the layout lacks", [](Json& s) { s["comment"] = "x"; }, "unknown key \"comment\""},
        {"a logger with more", [](Json& s) { s["logger"]["site"] = "x"; }, "\"logger\" holds an unknown key \"site\""},
        {"no address", [](Json& s) { s["logger"].erase("address"); }, "\"address\""},
        {"no complete", [](Json& s) { s.erase("complete"); }, "\"complete\" is missing"},
        {"complete as a number", [](Json& s) { s["complete"] = 1; }, "\"complete\" must be true or false"},
        {"taken as a number", [](Json& s) { s["taken"] = 1; }, "\"taken\" must be a text"},
        {"groups as a list", [](Json& s) { s["groups"] = Json::array(); }, "\"groups\" is missing"},
        {"link drops that are no texts", [](Json& s) { s["link_drops"] = Json::array({1}); }, "link_drops"},
        {"a text whose shown form is not its bytes",
         [](Json& s) {
             // A text may be stored as an object of its shown form and its hex bytes. Here the
             // shown form does not match the bytes, so the value does not count as a text.
             s["groups"]["apn"]["fields"]["apn"]["value"] = Json{{"text", "cmnet"}, {"bytes", "ff"}};
         },
         "apn.apn must be a text"},
        {"a text with bytes that are no hex",
         [](Json& s) {
             // Same object form, but "zz" is not hex, so the bytes cannot be decoded and the field
             // is again "not a text".
             s["groups"]["apn"]["fields"]["apn"]["value"] = Json{{"text", "\\xFF"}, {"bytes", "zz"}};
         },
         "apn.apn must be a text"},
        {"a Modbus slave group under another spelling",
         [](Json& s) {
             // The group is copied under a name that differs only by a leading zero and gets an
             // extra field. The empty expected text below means this must load.
             s["groups"]["modbus_slave_03"] = s["groups"]["modbus_slave_3"];
             s["groups"]["modbus_slave_03"]["fields"]["bogus"] = Json{{"value", 1}, {"unit", ""}};
         },
         ""},
    };
    // Each case starts from a fresh copy of the full snapshot, so one change never carries into
    // the next case.
    for (const Case& c : cases) {
        Json s = FullSnapshot();
        c.change(s);
        std::string error;
        const auto parsed = Parsed(s, error);
        // The empty-expected case takes this branch and must parse; every other case must fail
        // with its text somewhere in the error.
        if (std::string(c.expected).empty()) {
            // Accepted as a group this program does not know: shown, never restored.
            ASSERT_TRUE(parsed) << c.what << ": " << error;
            continue;
        }
        EXPECT_FALSE(parsed) << c.what;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
    }
}

// These inputs are raw text rather than Json values, so faults in the text itself (depth,
// duplicate keys, bad bytes, overflow) reach ParseSnapshot directly.
TEST(CraftedSnapshot, TextFaultsDepthAndSizeAreRefusedBeforeAnythingIsBuilt) {
    const std::string good = FullSnapshot().dump();
    struct Case {
        const char* what;
        std::string text;
        const char* expected;
    };
    // One hundred thousand opening brackets and nothing else; refusal by depth must come before
    // any nesting is built.
    const std::string deep(100000, '[');
    // Inserted before the last two characters of the dump, so inside "groups". The nesting is: the
    // snapshot, groups, z, fields, f, then 59 lists, which is 64 levels.
    std::string nested64 = good;  // 64 levels in all: the snapshot, groups and 62 lists in an unknown group
    nested64.insert(nested64.size() - 2, R"(,"z":{"ok":true,"fields":{"f":{"unit":"","value":)" + std::string(59, '[') +
                                             std::string(59, ']') + "}}}");
    std::string nested65 = nested64;
    // Adds one more opening bracket and one more closing one, to make 65 levels, just over the
    // limit.
    nested65.replace(nested65.find("[["), 2, "[[[");
    nested65.replace(nested65.find("]]"), 2, "]]]");
    // Each case names a part of the refusal: a duplicate key is named, a number too big for a
    // double is quoted as written, and a top-level list is refused as not an object.
    const Case cases[] = {
        {"100000 nested lists", deep, "nested deeper than 64 levels"},
        {"65 levels", nested65, "nested deeper than 64 levels"},
        {"a key twice", R"({"format":1,"format":1})", "the key \"format\" stands twice"},
        {"cut short", good.substr(0, good.size() / 2), "no JSON: parse error"},
        {"bytes that are no UTF-8", R"({"format":1,"taken":"x)" + std::string("\xff\xfe") + R"("})", "no JSON"},
        {"a number past a double", R"({"format":1e999})", "1e999"},
        {"empty", "", "no JSON"},
        {"a list at the top", "[]", "a snapshot is a JSON object"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(record::ParseSnapshot(c.text, error)) << c.what;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
    }
    std::string error;
    // The 64-level text must load, which puts the depth limit exactly between 64 and 65.
    EXPECT_TRUE(record::ParseSnapshot(nested64, error)) << error;
}

TEST(CraftedSnapshot, WhatLoadsComparesAndRestoresWithoutReadingPastIt) {
    // Files a check lets through but that hold odd values: the logger's text
    // where a number was expected, an unknown group of any shape, values out
    // of range. Each compares (against itself and a good one) and restores
    // group by group to a refusal that names the field, never a crash.
    test::SimSession link;
    // The simulator's serial matches the one written into the snapshot and the one passed to
    // Restore below, so restore cannot be refused for a serial mismatch.
    link.sim.SetSerial("2406HV0000001234");
    ASSERT_TRUE(link.Connect());
    Json s = FullSnapshot();
    s["logger"]["serial_number"] = "2406HV0000001234";
    // The odd values: text where a number belongs, 1e300 seconds, a text in the address list, an
    // inverter serial with a non-UTF-8 byte and address 300, and a group named future holding
    // nested objects and null.
    s["groups"]["compensation"]["fields"]["ct_ratio"]["value"] = "n/a";
    s["groups"]["comm_timeout"]["fields"]["seconds"]["value"] = 1e300;
    s["groups"]["meter"]["fields"]["addresses"]["value"][2] = "x";
    s["groups"]["inverters"]["fields"]["inverters"]["value"] =
        Json::parse(R"([{"serial_number":{"text":"A\\xFF","bytes":"41ff"},"modbus_address":300}])");
    s["groups"]["future"] =
        Json{{"ok", true}, {"fields", {{"f", {{"value", {{"a", {1, {{"b", nullptr}}}}}}, {"unit", ""}}}}}};
    std::string error;
    const auto loaded = Parsed(s, error);
    ASSERT_TRUE(loaded) << error;
    // A listing compare against a good snapshot must give every line a group name, even for the
    // odd values.
    for (const auto& d : record::Compare(*loaded, FullSnapshot(), true)) EXPECT_FALSE(d.group.empty()) << d.field;
    // A snapshot compared with itself shows no differences, whatever odd values it holds.
    EXPECT_TRUE(record::Compare(*loaded, *loaded).empty());
    const auto differences = record::Compare(*loaded, FullSnapshot());
    // Returns the loaded side's shown text for one group and field, or "(none)" when no difference
    // names them.
    auto shown = [&](const std::string& group, const std::string& field) {
        for (const auto& d : differences)
            if (d.group == group && d.field == field) return d.a;
        return std::string("(none)");
    };
    EXPECT_EQ(shown("compensation", "ct_ratio"), "n/a");
    // An inverter row is shown as serial:address, with the serial in its escaped shown form.
    EXPECT_EQ(shown("inverters", "inverters"), "A\\xFF:300");
    EXPECT_EQ(shown("future", "f"), R"({"a":[1,{"b":null}]})");

    // Restores the four odd groups and the unknown one, passing the serial the simulator reports.
    const auto outcomes = record::Restore(
        *link.session, *loaded, {{"compensation", "comm_timeout", "meter", "inverters", "future"}, "2406HV0000001234"});
    // Indexes outcomes by group name. emplace keeps the first outcome if a group name came twice.
    std::map<std::string, record::GroupOutcome> by;
    for (const auto& o : outcomes) by.emplace(o.group, o);
    EXPECT_EQ(by.at("future").status, record::RestoreStatus::kRefused);
    for (const auto& [group, field] : std::vector<std::pair<std::string, std::string>>{{"compensation", "ct_ratio"},
                                                                                       {"comm_timeout", "seconds"},
                                                                                       {"meter", "addresses"},
                                                                                       {"inverters", "inverters"}}) {
        // Each odd group is refused with a detail naming the bad field.
        EXPECT_EQ(by.at(group).status, record::RestoreStatus::kRefused) << group;
        EXPECT_NE(by.at(group).detail.find(field), std::string::npos) << group << ": " << by.at(group).detail;
    }
    // No set request of these codes reached the simulator, so every refusal came before anything
    // was written to the logger.
    for (uint8_t set : {uint8_t{0xC1}, uint8_t{0x42}, uint8_t{0xA8}, fn::kSetInverterAddressList})
        EXPECT_TRUE(link.RequestsOf(set).empty()) << int{set};
}

TEST(CraftedSnapshot, ManyFieldsAndManyGroupsLoadAndCompare) {
    // 40000 fields in one group and 4000 groups (the time this takes
    // against the count is measured in bench/snapshot_bench).
    Json a = FullSnapshot();
    // The names f0 to f39999 are all distinct, so appending them straight to the object's storage
    // cannot create duplicate keys.
    Json fields = Json::object();
    auto& members = fields.get_ref<Json::object_t&>();
    members.reserve(40000);
    for (int i = 0; i < 40000; ++i) members.emplace_back("f" + std::to_string(i), Json{{"value", i}, {"unit", ""}});
    auto& groups = a["groups"].get_ref<Json::object_t&>();
    // Room for the one big group plus the 4000 failed g groups.
    groups.reserve(groups.size() + 4001);
    groups.emplace_back("big", Json{{"ok", true}, {"fields", std::move(fields)}});
    // Each g group is a failed read: ok false with an error text and no fields.
    for (int i = 0; i < 4000; ++i) groups.emplace_back("g" + std::to_string(i), Json{{"ok", false}, {"error", "x"}});
    std::string error;
    const auto loaded = record::ParseSnapshot(a.dump(), error);
    ASSERT_TRUE(loaded) << error;
    Json b = *loaded;
    // Only the last of the 40000 fields changes, and g2000 turns into a successful read with no
    // fields. Exactly two differences must come out.
    b["groups"]["big"]["fields"]["f39999"]["value"] = -1;
    b["groups"]["g2000"] = Json{{"ok", true}, {"fields", Json::object()}};
    const auto d = record::Compare(*loaded, b);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ((std::vector<std::string>{d[0].group, d[0].field, d[0].a, d[0].b}),
              (std::vector<std::string>{"big", "f39999", "39999", "-1"}));
    EXPECT_EQ((std::vector<std::string>{d[1].group, d[1].field, d[1].a, d[1].b}),
              (std::vector<std::string>{"g2000", "", "(read failed)", "(not read)"}));
    // Listing mode gives one line per field and one per g group: the full snapshot's fields, plus
    // 40000, plus 4000.
    EXPECT_EQ(record::Compare(*loaded, b, true).size(), FullSnapshotFieldCount() + 40000 + 4000);
}

TEST(LoggerTexts, TextsThatAreNoUtf8AreShownEscapedAndSavedToTheSameBytes) {
    const std::string apn = std::string("net\xff\xfe") + "X";
    const std::string user = std::string("\xb2\xe2\xca\xd4");  // "测试" in GBK
    test::SimSession link(2);
    // The simulator's stored texts are set before connecting, so the snapshot reads these exact
    // bytes.
    link.sim.WithState<sim::CoreState>([&](sim::CoreState& c) {
        c.apn = apn;
        c.apnUser = user;
    });
    ASSERT_TRUE(link.Connect());
    const Json s = record::TakeSnapshot(*link.session, {{}, {"apn"}});
    ASSERT_TRUE(s["groups"]["apn"]["ok"].get<bool>()) << s["groups"]["apn"];
    const Json& value = s["groups"]["apn"]["fields"]["apn"]["value"];
    // Bytes that are not UTF-8 are shown as \x with two uppercase hex digits; the valid ASCII
    // around them stays as it is.
    EXPECT_EQ(record::ValueText(value), "net\\xFF\\xFEX");
    // TextBytes recovers the raw bytes from the stored value, so nothing is lost to the escaped
    // display.
    EXPECT_EQ(record::TextBytes(value), apn);
    // A backslash is doubled in the shown form, so a real "\xFF" in the text cannot be mistaken
    // for an escaped byte.
    EXPECT_EQ(record::ShownText("a\\b\xff"), "a\\\\b\\xFF");
    // Valid UTF-8 that is not ASCII is shown unescaped.
    EXPECT_EQ(record::ShownText("中文"), "中文");

    test::TempDir dir;
    std::string error;
    ASSERT_TRUE(record::SaveSnapshot(s, dir.File("s.json"), error)) << error;
    const auto loaded = record::LoadSnapshot(dir.File("s.json"), error);
    ASSERT_TRUE(loaded) << error;
    // The saved and reloaded snapshot equals the one in memory, byte values included.
    EXPECT_EQ(*loaded, s);
    EXPECT_EQ(record::TextBytes(record::GroupValues(*loaded, "apn")["apn"]), apn);
    EXPECT_TRUE(record::Compare(*loaded, s).empty());

    EXPECT_EQ(record::ValueText(record::GroupValues(*loaded, "apn")["user"]), "\\xB2\\xE2\\xCA\\xD4");
    EXPECT_EQ(record::TextBytes(record::GroupValues(*loaded, "apn")["user"]), user);

    // The command line's JSON output and its snapshot file hold them too,
    // through a session of its own: this one steps aside first.
    link.session->Shutdown();
    cli::Environment env;
    env.timing = test::FastTiming();
    env.connectWaitMs = 5000;
    // The command line reaches the simulator through its local port.
    const std::string logger = "127.0.0.1:" + std::to_string(link.sim.Port());
    std::ostringstream out, err;
    EXPECT_EQ(cli::Run({"--logger", logger, "--json", "get", "apn"}, out, err, env), 0) << err.str();
    // The JSON output carries the apn's six bytes "net", 0xFF, 0xFE, "X" as hex.
    EXPECT_NE(out.str().find(R"("bytes": "6e6574fffe58")"), std::string::npos) << out.str();
    // The same out and err streams are reused, so only the exit code and the file written are
    // checked here.
    EXPECT_EQ(cli::Run({"--logger", logger, "snapshot", dir.File("cli.json")}, out, err, env), 0) << err.str();
    EXPECT_TRUE(record::LoadSnapshot(dir.File("cli.json"), error)) << error;
}

// FIFOs, links and modes as the POSIX file system has them.
#ifndef _WIN32
class SnapshotFiles : public ::testing::Test {
protected:
    // Each test starts with a good snapshot file saved in its own temporary directory.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(record::SaveSnapshot(FullSnapshot(), good, error)) << error;
    }
    // Gives the ro directory back its write bit so the temporary directory can be removed. When no
    // ro was made the chmod simply fails and is ignored.
    void TearDown() override { chmod(dir.File("ro").c_str(), 0755); }
    test::TempDir dir;
    // Declared after dir, so dir is already built when its File is called here, since members are
    // initialized in declaration order.
    const std::string good = dir.File("good.json");
};

TEST_F(SnapshotFiles, InputsMustBeRegularFilesOfASnapshotsSize) {
    ASSERT_EQ(mkfifo(dir.File("fifo.json").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(dir.File("folder.json").c_str(), 0700), 0);
    ASSERT_EQ(symlink(good.c_str(), dir.File("link.json").c_str()), 0);
    // One byte over the size limit; the file's contents do not matter.
    test::WriteFile(dir.File("huge.json"), std::string(record::kMaxSnapshotBytes + 1, ' '));
    test::WriteFile(dir.File("secret.json"), test::ReadFile(good));
    // Mode 0 makes the copy of the good snapshot unreadable, so only permission can make it fail.
    chmod(dir.File("secret.json").c_str(), 0);
    test::ScopedFileModesApply modes;
    struct Case {
        const char* name;
        const char* expected;  // "" when it loads
    };
    const Case cases[] = {
        {"fifo.json", ": not a regular file"},  // opened without waiting for a writer
        {"folder.json", ": Is a directory"},
        {"missing.json", ": No such file or directory"},
        {"huge.json", ": larger than 8 MiB, which no snapshot is"},
        {"secret.json", ": Permission denied"},
        {"link.json", ""},  // a link to a snapshot is read as the snapshot
    };
    // Each refusal must be exactly "cannot open", the path, then the cause; the symlink case must
    // load.
    for (const Case& c : cases) {
        std::string error;
        const auto s = record::LoadSnapshot(dir.File(c.name), error);
        if (std::string(c.expected).empty()) {
            EXPECT_TRUE(s) << c.name << ": " << error;
            continue;
        }
        EXPECT_FALSE(s) << c.name;
        EXPECT_EQ(error, "cannot open " + dir.File(c.name) + c.expected) << c.name;
    }
}

TEST_F(SnapshotFiles, OutputsReplaceLinksAndNameWhyTheyCannotBeWritten) {
    // A link at the path is replaced; the file it named stays as it was.
    test::WriteFile(dir.File("victim.txt"), "keep");
    // out.json starts as a symlink to victim.txt.
    ASSERT_EQ(symlink(dir.File("victim.txt").c_str(), dir.File("out.json").c_str()), 0);
    std::string error;
    ASSERT_TRUE(record::SaveSnapshot(FullSnapshot(), dir.File("out.json"), error)) << error;
    EXPECT_EQ(test::ReadFile(dir.File("victim.txt")), "keep");
    // lstat does not follow links, so S_ISREG shows the link itself was replaced by a regular
    // file.
    struct stat st {};
    ASSERT_EQ(lstat(dir.File("out.json").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_TRUE(record::LoadSnapshot(dir.File("out.json"), error)) << error;

    ASSERT_EQ(mkdir(dir.File("folder.json").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dir.File("ro").c_str(), 0755), 0);
    test::WriteFile(dir.File("ro/old.json"), "old");
    // A directory without write permission that still holds one file, so both a new and an
    // existing name inside it are tested.
    ASSERT_EQ(chmod(dir.File("ro").c_str(), 0555), 0);
    test::WriteFile(dir.File("readonly.json"), "old");
    chmod(dir.File("readonly.json").c_str(), 0444);
    test::ScopedFileModesApply modes;
    struct Case {
        std::string path;
        const char* expected;
    };
    const Case cases[] = {
        {dir.File("folder.json"), ": it is a directory"},
        {dir.File("ro/new.json"), ": Permission denied"},
        {dir.File("ro/old.json"), ": Permission denied"},
        {dir.File("readonly.json"), ": Permission denied"},
        {dir.File("no-such-folder/s.json"), ": No such file or directory"},
    };
    // CanSaveSnapshot and SaveSnapshot must refuse each path with the same message.
    for (const Case& c : cases) {
        EXPECT_FALSE(record::CanSaveSnapshot(c.path, error)) << c.path;
        EXPECT_EQ(error, "cannot write " + c.path + c.expected);
        EXPECT_FALSE(record::SaveSnapshot(FullSnapshot(), c.path, error)) << c.path;
        EXPECT_EQ(error, "cannot write " + c.path + c.expected);
    }
    // Neither refused write touched the existing files' contents.
    EXPECT_EQ(test::ReadFile(dir.File("ro/old.json")), "old");
    EXPECT_EQ(test::ReadFile(dir.File("readonly.json")), "old");
    // Nothing was left behind: no temporary file beside the paths.
    std::set<std::string> names;
    // Only the names made by this test and SetUp may remain in the directory.
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.insert(e.path().filename().string());
    EXPECT_EQ(names,
              (std::set<std::string>{"folder.json", "good.json", "out.json", "readonly.json", "ro", "victim.txt"}));
    // ro still holds only old.json.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.File("ro")), {}), 1);
}

TEST_F(SnapshotFiles, TheCommandLineChecksItsOutputBeforeReadingTheLoggerAndNamesTheCause) {
    sim::LoggerSimulator sim;
    // Port 0 lets the system choose a free port; Start returns 0 on success.
    ASSERT_EQ(sim.Start(0), 0);
    cli::Environment env;
    env.timing = test::FastTiming();
    env.connectWaitMs = 5000;
    const std::string logger = "127.0.0.1:" + std::to_string(sim.Port());
    ASSERT_EQ(mkdir(dir.File("folder.json").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(dir.File("fifo.json").c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // Each command must fail with exit code 1 and exactly one stderr line naming the path and the
    // cause.
    const Case cases[] = {
        {{"--logger", logger, "snapshot", dir.File("folder.json")},
         "kelvora-cli: cannot write " + dir.File("folder.json") + ": it is a directory\n"},
        {{"--logger", logger, "snapshot", dir.File("none/s.json")},
         "kelvora-cli: cannot write " + dir.File("none/s.json") + ": No such file or directory\n"},
        {{"--logger", logger, "compare", dir.File("fifo.json")},
         "kelvora-cli: cannot open " + dir.File("fifo.json") + ": not a regular file\n"},
        {{"--logger", logger, "restore", dir.File("folder.json"), "--groups", "scb"},
         "kelvora-cli: cannot open " + dir.File("folder.json") + ": Is a directory\n"},
    };
    for (const Case& c : cases) {
        // Requests are cleared before each case, so the emptiness check below belongs to that case
        // alone.
        sim.ClearRequests();
        std::ostringstream out, err;
        EXPECT_EQ(cli::Run(c.args, out, err, env), 1) << c.err;
        EXPECT_EQ(err.str(), c.err);
        // Refused before the logger was reached.
        EXPECT_TRUE(sim.Requests().empty()) << c.err;
    }
    sim.Stop();
}

#endif  // !_WIN32

TEST(DroppedLink, ASnapshotReconnectsReadsTheRestAndNotesTheGap) {
    test::SimSession link;
    link.sim.SetSerial("2406HV0000001234");
    ASSERT_TRUE(link.Connect());
    // The PT ratio query (export control) is answered by closing the connection, once.
    link.sim.InjectFault(fn::kGetPtRatio, sim::Fault::Close(1));
    record::SnapshotOptions options;
    // Allows up to 10 s to reconnect after the drop.
    options.reconnectWaitMs = 10000;
    const Json s = record::TakeSnapshot(*link.session, options);
    // nullopt from CheckSnapshot means the snapshot holds no layout fault.
    EXPECT_EQ(record::CheckSnapshot(s), std::nullopt);
    EXPECT_TRUE(s["complete"].get<bool>());
    for (const auto& [name, g] : s["groups"].items()) EXPECT_TRUE(g["ok"].get<bool>()) << name << ": " << g.dump();
    ASSERT_TRUE(s.contains("link_drops"));
    // The snapshot is still complete with every group read; the single drop is only noted in
    // link_drops.
    ASSERT_EQ(s["link_drops"].size(), 1u);
    EXPECT_NE(s["link_drops"][0].get<std::string>().find("export_control: the link dropped"), std::string::npos)
        << s["link_drops"];
}

TEST(DroppedLink, ALoggerThatStaysAwayFailsEachGroupLeftByName) {
    test::SimSession link;
    ASSERT_TRUE(link.Connect());
    record::SnapshotOptions options;
    // A short reconnect wait, so the test does not linger once the simulator is gone.
    options.reconnectWaitMs = 300;
    // The logger goes away just before the protocol settings are read.
    const Json s = record::TakeSnapshot(*link.session, options, [&](size_t, size_t, const std::string& group) {
        if (group == "protocol") link.sim.Stop();
        return true;
    });
    EXPECT_EQ(record::CheckSnapshot(s), std::nullopt);
    bool gone = false;
    std::string last;
    // Walks the groups in their listed order. gone turns true at protocol and stays true, so every
    // group before it must be ok and every group from it on must have failed.
    for (const auto& g : record::Groups()) {
        if (g.name == "apn") continue;  // a version 0 logger has none
        gone = gone || g.name == "protocol";
        ASSERT_TRUE(s["groups"].contains(g.name)) << g.name;
        EXPECT_EQ(s["groups"][g.name]["ok"].get<bool>(), !gone) << g.name;
        last = g.name;
    }
    // The last group listed carries the message that the logger stayed away.
    EXPECT_EQ(s["groups"][last]["error"], "the link dropped and the logger did not come back within 1 s");
}

}  // namespace
}  // namespace kelvora
