// kelvora-cli's fleet commands run in-process against 20 simulated loggers,
// each on a loopback address of its own (127.0.0.11 ...).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <sstream>

#include "cli/cli.h"
#include "fleet/plant.h"
#include "record/snapshot.h"
#include "support/fast_link.h"
#include "support/temp_dir.h"

namespace kelvora {
namespace {

using record::Json;

// Each test starts this many simulators. Row counts and summaries below are checked against it,
// and the literal 20 in the first snapshot summary must change with it.
constexpr size_t kLoggers = 20;

// Builds a fixed-width serial from a zero-based index by left-padding i + 1 with zeros to ten
// digits after the prefix. For example, i = 0 gives ...0000000001 and i = 19 gives ...0000000020,
// so every simulator's serial is distinct.
std::string SerialOf(size_t i) {
    const std::string n = std::to_string(i + 1);
    return "2406HV" + std::string(10 - n.size(), '0') + n;
}

// Holds one in-process CLI run: the exit status and both captured streams. Only when --json was
// among the arguments is the output parsed into per-logger rows and the summary.
struct Result {
    int status;
    std::string out, err;
    std::vector<Json> rows;  // --json: each line but the summary
    // Holds the value under the summary key of the line that carried it. A later summary line
    // would replace an earlier one.
    Json summary;
};

// SetUp starts every simulator before writing the plant file, because each plant row needs the
// address and port that simulator really listens on.
struct Fleet : ::testing::Test {
    void SetUp() override {
        for (size_t i = 0; i < kLoggers; ++i) {
            sims.push_back(std::make_unique<sim::LoggerSimulator>());
            sims[i]->SetSerial(SerialOf(i));
            // Each simulator gets a loopback host of its own, with the last octet counting up from
            // 11.
            const std::string address = "127.0.0." + std::to_string(11 + i);
            // Port 0 is passed, and the port actually used is then read from Port() for the plant
            // row.
            ASSERT_EQ(sims[i]->Start(0, address), 0) << address;
            addresses.push_back(address + ":" + std::to_string(sims[i]->Port()));
        }
        // The no-op edit writes every row with the serial SerialOf gives. Tests that need other
        // rows call WritePlant again, which replaces the file.
        WritePlant([](size_t, std::string&) {});
    }
    void TearDown() override {
        for (auto& s : sims) s->Stop();
    }

    // The plant file: one row per simulator, `edit` may change a row's serial.
    void WritePlant(const std::function<void(size_t, std::string&)>& edit, const std::string& extraHeader = "",
                    const std::function<std::string(size_t)>& extra = {}) {
        // extraHeader is appended verbatim to the header, so it must begin with a comma, as the
        // callers' ",comm_timeout.seconds" does.
        std::string text = "address,serial,name" + extraHeader + "\n";
        for (size_t i = 0; i < kLoggers; ++i) {
            std::string serial = SerialOf(i);
            edit(i, serial);
            // The name is quoted because it holds a comma. For i = 0 the row reads
            // host:port,2406HV0000000001,"Inverter room 1, east", plus the extra cell when one is
            // given.
            text += addresses[i] + "," + serial + ",\"Inverter room " + std::to_string(i + 1) + ", east\"" +
                    (extra ? "," + extra(i) : "") + "\n";
        }
        test::WriteFile(plant, text);
    }

    // Every call prepends --plant with the fixture's file, so args hold only the global options
    // and the command. stop, when given, is passed to the CLI so a test can raise it mid-run.
    Result Run(std::vector<std::string> args, const std::atomic<bool>* stop = nullptr) {
        cli::Environment env;
        env.timing = test::FastTiming();
        env.connectWaitMs = 5000;
        env.stop = stop;
        std::ostringstream out, err;
        args.insert(args.begin(), {"--plant", plant});
        Result r{cli::Run(args, out, err, env), out.str(), err.str(), {}, {}};
        // Output is parsed only for --json runs. Each line must then be one JSON document, or
        // Json::parse throws and the test fails.
        if (std::find(args.begin(), args.end(), "--json") != args.end()) {
            std::istringstream lines(r.out);
            for (std::string line; std::getline(lines, line);) {
                Json j = Json::parse(line);
                // The summary line is recognised by its key and kept apart, so rows holds only the
                // per-logger lines and can be counted against kLoggers.
                if (j.contains("summary"))
                    r.summary = j["summary"];
                else
                    r.rows.push_back(j);
            }
        }
        return r;
    }

    // Counts the rows whose result text equals the given one exactly.
    static size_t Count(const std::vector<Json>& rows, const std::string& result) {
        return static_cast<size_t>(
            std::count_if(rows.begin(), rows.end(), [&](const Json& j) { return j["result"] == result; }));
    }

    std::vector<std::unique_ptr<sim::LoggerSimulator>> sims;
    std::vector<std::string> addresses;
    test::TempDir dir;
    // This initialiser calls dir.File, which works only because dir is declared above. Members are
    // built in declaration order.
    const std::string plant = dir.File("plant.csv");
};

TEST_F(Fleet, SnapshotWritesOneFilePerLoggerNamedBySerial) {
    const std::string out = dir.File("snapshots");
    ASSERT_TRUE(std::filesystem::create_directory(out));
    const Result r = Run({"--json", "snapshot", out});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    // One row per logger, each expected to report "saved".
    ASSERT_EQ(r.rows.size(), kLoggers);
    EXPECT_EQ(Count(r.rows, "saved"), kLoggers) << r.out;
    EXPECT_EQ(r.summary, (Json{{"loggers", 20}, {"done", 20}, {"not_done", 0}, {"not_started", 0}}));
    for (size_t i = 0; i < kLoggers; ++i) {
        std::string error;
        // Each file is named by the logger's serial plus .json inside the given directory.
        const auto s = record::LoadSnapshot(out + "/" + SerialOf(i) + ".json", error);
        ASSERT_TRUE(s) << error;
        EXPECT_EQ((*s)["logger"]["serial_number"], SerialOf(i));
        EXPECT_TRUE((*s)["complete"].get<bool>());
    }

    // The loggers as they are now hold what was saved.
    const Result again = Run({"--json", "compare", out});
    EXPECT_EQ(again.status, 0) << again.err;
    // Comparing right after the snapshot against the same loggers must find no change on any of
    // them.
    EXPECT_EQ(Count(again.rows, "no differences"), kLoggers) << again.out;
}

// The directory is made as a shell user expects it, and two loggers that
// report one serial number do not share (and overwrite) one file.
TEST_F(Fleet, SnapshotMakesItsDirectoryAndNeverOverwritesAnotherLogger) {
    // Logger 1 now reports logger 0's serial and the plant agrees, so there is no serial mismatch.
    // The clash shows only when a second file with that name would be written.
    sims[1]->SetSerial(SerialOf(0));
    WritePlant([](size_t i, std::string& serial) {
        if (i == 1) serial = SerialOf(0);
    });
    // This two-level path does not exist yet, so the snapshot command has to create both levels.
    const std::string out = dir.File("site/snapshots");
    const Result r = Run({"--json", "snapshot", out});
    // One failed logger makes the whole command exit 1 even though the other 19 were saved.
    EXPECT_EQ(r.status, 1) << r.err;
    ASSERT_EQ(r.rows.size(), kLoggers);
    EXPECT_EQ(Count(r.rows, "saved"), kLoggers - 1) << r.out;
    ASSERT_EQ(Count(r.rows, "failed"), 1u) << r.out;
    for (const Json& row : r.rows) {
        if (row["result"] != "failed") continue;
        EXPECT_NE(row["detail"].get<std::string>().find("another logger"), std::string::npos) << row;
    }
    std::string error;
    // The shared serial's file must still exist and load. Which of the two loggers wrote it is not
    // checked.
    EXPECT_TRUE(record::LoadSnapshot(out + "/" + SerialOf(0) + ".json", error)) << error;
}

TEST_F(Fleet, RestoreWithOneLoggerRefusingItsGroup) {
    // The template: logger 1's export settings with ARCB on. Logger 8 has
    // another installed capacity, which travels with a phase count no read
    // gives: it refuses the group and nothing of it is sent there.
    const std::string templ = dir.File("template.json");
    {
        // A separate simulator outside the fleet produces the template, so no fleet logger is
        // contacted before the restore.
        sim::LoggerSimulator source;
        source.SetSerial("2406HV9999999999");
        ASSERT_EQ(source.Start(0), 0);
        cli::Environment env;
        env.timing = test::FastTiming();
        std::ostringstream out, err;
        ASSERT_EQ(
            cli::Run({"--logger", "127.0.0.1:" + std::to_string(source.Port()), "snapshot", templ}, out, err, env), 0)
            << err.str();
    }
    std::string error;
    Json t = record::LoadSnapshot(templ, error).value();
    // With ARCB turned on, the template differs from every fleet logger, so each one has something
    // to write.
    t["groups"]["export_control"]["fields"]["arcb"]["value"] = true;
    test::WriteFile(templ, t.dump());
    // Index 7 is the eighth logger. Its capacity now differs from the template's, which the
    // restore must report as a refusal naming installed_capacity.
    sims[7]->WithState<sim::CoreState>([](sim::CoreState& c) { c.capacityW = 50000; });
    // Request logs are cleared here so that only the restore's requests are inspected below.
    for (auto& s : sims) s->ClearRequests();

    const Result r = Run({"--json", "restore", templ, "--groups", "export_control"});
    EXPECT_EQ(r.status, 1) << r.err;
    ASSERT_EQ(r.rows.size(), kLoggers) << r.out;
    // The 19 written rows and the one refusal account for all 20 rows, all for the single
    // export_control group.
    EXPECT_EQ(Count(r.rows, "written and read back equal"), 19u) << r.out;
    EXPECT_EQ(Count(r.rows, "refused"), 1u) << r.out;
    for (const Json& row : r.rows) {
        EXPECT_EQ(row["group"], "export_control");
        if (row["result"] == "refused") {
            EXPECT_EQ(row["serial"], SerialOf(7));
            EXPECT_NE(row["detail"].get<std::string>().find("installed_capacity"), std::string::npos) << row;
        }
    }
    EXPECT_EQ(r.summary["done"], 19);
    EXPECT_EQ(r.summary["not_done"], 1);
    for (size_t i = 0; i < kLoggers; ++i) {
        const auto requests = sims[i]->Requests();
        // The test treats function 0x40 as the ARCB write. It must reach every logger except index
        // 7, which shows the refused group sent nothing there.
        const bool arcbSent =
            std::any_of(requests.begin(), requests.end(), [](const sim::SimRequest& q) { return q.function == 0x40; });
        EXPECT_EQ(arcbSent, i != 7) << i;
    }
}

TEST_F(Fleet, PlantValuesOverTheTemplate) {
    // Each logger gets its own communication time-out from the plant file.
    const std::string templ = dir.File("template.json");
    {
        cli::Environment env;
        env.timing = test::FastTiming();
        std::ostringstream out, err;
        ASSERT_EQ(cli::Run({"--logger", addresses[0], "snapshot", templ}, out, err, env), 0) << err.str();
    }
    // Adds a comm_timeout.seconds column in which logger i gets 100 + i (100 for the first, 119
    // for the last), except index 3, whose cell is empty.
    WritePlant([](size_t, std::string&) {}, ",comm_timeout.seconds",
               [](size_t i) { return i == 3 ? std::string() : std::to_string(100 + i); });
    const Result r = Run({"--json", "restore", templ, "--groups", "comm_timeout"});
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    // The empty cell keeps the template's value, which logger 4 already holds.
    EXPECT_EQ(Count(r.rows, "written and read back equal"), 19u) << r.out;
    // Index 3's empty cell falls back to the template value, which that logger already holds, so
    // nothing is sent to it.
    EXPECT_EQ(Count(r.rows, "already equal, nothing sent"), 1u) << r.out;
    const Result read = Run({"--json", "get", "comm_timeout"});
    ASSERT_EQ(read.rows.size(), kLoggers);
    for (const Json& row : read.rows) {
        // Each get row is matched back to its plant index by address, so the check does not depend
        // on output order.
        const auto i =
            static_cast<size_t>(std::find(addresses.begin(), addresses.end(), row["address"]) - addresses.begin());
        // Index 3 keeps the template's 60; every other logger shows its own plant value.
        EXPECT_EQ(row["fields"]["seconds"], i == 3 ? 60 : static_cast<int>(100 + i)) << row;
    }

    // A plant value the field cannot hold refuses the whole command before any logger is reached.
    WritePlant([](size_t, std::string&) {}, ",comm_timeout.seconds",
               [](size_t i) { return i == 5 ? std::string("5000") : std::string("120"); });
    // Connection counts are recorded before the refused run so the run can be shown to open no
    // connection at all.
    std::vector<int> connections;
    for (auto& s : sims) connections.push_back(s->Connections());
    const Result refused = Run({"restore", templ, "--groups", "comm_timeout"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("line 7"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("seconds"), std::string::npos) << refused.err;
    for (size_t i = 0; i < kLoggers; ++i) EXPECT_EQ(sims[i]->Connections(), connections[i]) << i;
}

TEST_F(Fleet, WrongSerialIsRefusedWithoutYes) {
    const std::string templ = dir.File("template.json");
    {
        cli::Environment env;
        env.timing = test::FastTiming();
        std::ostringstream out, err;
        ASSERT_EQ(cli::Run({"--logger", addresses[0], "snapshot", templ}, out, err, env), 0) << err.str();
    }
    WritePlant([](size_t i, std::string& serial) {
        // Only index 12's plant serial differs from the serial its simulator reports.
        if (i == 12) serial = "2406HV0000009999";
    });
    // Not the template's logger for 19 of them: the plant file vouches for each.
    std::string error;
    Json t = record::LoadSnapshot(templ, error).value();
    // Setting 90 seconds gives every logger something to write, so a refusal shows up as a missing
    // write rather than as nothing to do.
    t["groups"]["comm_timeout"]["fields"]["seconds"]["value"] = 90;
    test::WriteFile(templ, t.dump());

    struct Case {
        std::vector<std::string> args;
        int status;
        size_t done;
    };
    // Each case gives its arguments, the expected exit status and the summary's done count.
    // Without --yes the mismatched logger is refused and 19 are done; with --yes all 20 are done.
    const Case cases[] = {
        {{"--json", "identify"}, 1, 19},
        {{"--json", "restore", templ, "--groups", "comm_timeout"}, 1, 19},
        {{"--json", "restore", templ, "--groups", "comm_timeout", "--yes"}, 0, 20},
    };
    for (const Case& c : cases) {
        // args[1] is the command name, because every case starts with --json.
        SCOPED_TRACE(c.args[1]);
        for (auto& s : sims) s->ClearRequests();
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << r.err << r.out;
        EXPECT_EQ(r.summary["done"], c.done) << r.out;
        // --yes is looked for only as the last argument, which is where the case table puts it.
        const bool yes = c.args.back() == "--yes";
        for (const Json& row : r.rows)
            if (row["address"] == addresses[12]) {
                EXPECT_EQ(row["result"], yes ? "written and read back equal" : "refused") << row;
                if (!yes) {
                    EXPECT_NE(row["detail"].get<std::string>().find("2406HV0000009999"), std::string::npos) << row;
                }
            }
        const auto requests = sims[12]->Requests();
        const bool written = std::any_of(requests.begin(), requests.end(), [](const sim::SimRequest& q) {
            // The test treats functions 0xC1 and 0x42 as writes. Index 12 may see them only in the
            // restore run with --yes.
            return q.function == 0xC1 || q.function == 0x42;
        });
        EXPECT_EQ(written, yes && c.args[1] == "restore");
    }
}

// Ctrl+C while the first logger writes its first group: that group is
// finished, its next one and every logger not yet started are not sent.
TEST_F(Fleet, StopStartsNoFurtherLoggerAndEndsAtTheNextGroup) {
    const std::string templ = dir.File("template.json");
    {
        cli::Environment env;
        env.timing = test::FastTiming();
        std::ostringstream out, err;
        ASSERT_EQ(cli::Run({"--logger", addresses[0], "snapshot", templ}, out, err, env), 0) << err.str();
    }
    std::string error;
    Json t = record::LoadSnapshot(templ, error).value();
    // Two groups are changed so the first logger has two writes, letting the stop fall between
    // them.
    t["groups"]["meter_wiring"]["fields"]["mode"]["value"] = 2;
    t["groups"]["comm_timeout"]["fields"]["seconds"]["value"] = 90;
    test::WriteFile(templ, t.dump());
    std::vector<int> connections;
    for (auto& s : sims) connections.push_back(s->Connections());
    std::atomic<bool> stop{false};
    // Stop is raised when the first simulator receives function 0xBF. From then on the CLI must
    // finish that group and start nothing more.
    sims[0]->SetRequestObserver([&](const sim::SimRequest& q) {
        if (q.function == 0xBF) stop = true;  // the meter wiring's write
    });

    // With --jobs 1 the loggers run one at a time in plant order, so only the first has started
    // when stop is raised.
    const Result r = Run({"--json", "--jobs", "1", "restore", templ, "--groups", "meter_wiring,comm_timeout"}, &stop);
    EXPECT_EQ(r.status, 1);
    // There are two rows for the first logger, one per group, and one row for each of the other
    // 19.
    ASSERT_EQ(r.rows.size(), kLoggers + 1) << r.out;
    EXPECT_EQ(r.rows[0]["group"], "meter_wiring");
    EXPECT_EQ(r.rows[0]["result"], "written and read back equal");
    EXPECT_EQ(r.rows[1]["group"], "comm_timeout");
    EXPECT_EQ(r.rows[1]["result"], "not sent");
    for (size_t i = 2; i < r.rows.size(); ++i) {
        EXPECT_EQ(r.rows[i]["result"], "not sent") << r.rows[i];
        EXPECT_EQ(r.rows[i]["detail"], "stopped before this logger") << r.rows[i];
    }
    // The first logger counts as started even though its second group was never sent.
    EXPECT_EQ(r.summary["not_started"], kLoggers - 1);
    // Comparing with the counts taken before the run shows that no other logger was even
    // contacted.
    for (size_t i = 1; i < kLoggers; ++i) EXPECT_EQ(sims[i]->Connections(), connections[i]) << i;
}

TEST_F(Fleet, OneJobAndEightJobsGiveTheSameRows) {
    const std::string out = dir.File("snapshots");
    ASSERT_TRUE(std::filesystem::create_directory(out));
    // Snapshot runs twice into the same directory. The second run rewrites the same serial-named
    // files and must still exit 0.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"identify"}, {"get", "meter_wiring"}, {"snapshot", out}}) {
        SCOPED_TRACE(command[0]);
        std::vector<std::vector<Json>> results;
        for (const char* jobs : {"1", "8"}) {
            std::vector<std::string> args{"--json", "--jobs", jobs};
            args.insert(args.end(), command.begin(), command.end());
            Result r = Run(args);
            EXPECT_EQ(r.status, 0) << r.err;
            // Rows are sorted by address because with 8 jobs the completion order can vary. Only
            // content is compared.
            std::sort(r.rows.begin(), r.rows.end(),
                      [](const Json& a, const Json& b) { return a["address"].get<std::string>() < b["address"]; });
            EXPECT_EQ(r.rows.size(), kLoggers);
            results.push_back(r.rows);
        }
        EXPECT_EQ(results[0], results[1]);
    }
}

// Plant files that cannot be used are refused, naming where.
TEST(PlantFile, FaultsAreNamed) {
    struct Case {
        const char* text;
        const char* error;  // empty: parses
    };
    const Case cases[] = {
        {"address,serial,name\n10.0.0.5,A1,\"Roof, north\"\n10.0.0.6:502,,\n", ""},
        {"[{\"address\": \"10.0.0.5\", \"serial\": \"A1\", \"comm_timeout.seconds\": 90}]", ""},
        {"serial,address,name\n10.0.0.5,,\n", "line 1: the columns begin address,serial,name"},
        {"address,serial,name,lan.nosuch\n10.0.0.5,,,1\n", "lan has no field \"nosuch\""},
        {"address,serial,name,nogroup.x\n", "no group \"nogroup\""},
        {"address,serial,name,comm_timeout.seconds\n10.0.0.5,,,\n10.0.0.6,,,abc\n", "line 3: comm_timeout.seconds"},
        {"address,serial,name\n10.0.0.5,,\n10.0.0.5:1234,,\n", "line 3: the logger at 10.0.0.5:1234 is named twice"},
        {"address,serial,name\n10.0.0.300,,\n", "line 2: address \"10.0.0.300\" is no HOST[:PORT]"},
        {"address,serial,name\n10.0.0.5,\"A1,\n", "a quote is never closed"},
        {"address,serial,name\n", "names no logger"},
        {"{\"address\": \"10.0.0.5\"}", "a list of loggers"},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto p = fleet::ParsePlant(c.text, error);
        // An error text whose first character is the terminator marks a case that must parse.
        if (*c.error == 0) {
            EXPECT_TRUE(p) << c.text << ": " << error;
        } else {
            EXPECT_FALSE(p) << c.text;
            EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
        }
    }
    std::string error;
    // The CSV writes the inner quotes doubled inside a quoted cell. The JSON escapes them and
    // gives seconds as the string "90". Both must give the same name and the number 90.
    const auto csv =
        fleet::ParsePlant("address,serial,name,comm_timeout.seconds\n10.0.0.5,A1,\"Roof, \"\"north\"\"\",90\n", error);
    ASSERT_TRUE(csv) << error;
    const auto json = fleet::ParsePlant(
        "[{\"address\": \"10.0.0.5\", \"serial\": \"A1\", \"name\": \"Roof, \\\"north\\\"\", \"comm_timeout.seconds\": "
        "\"90\"}]",
        error);
    ASSERT_TRUE(json) << error;
    for (const auto* p : {&*csv, &*json}) {
        ASSERT_EQ(p->loggers.size(), 1u);
        EXPECT_EQ(p->loggers[0].name, "Roof, \"north\"");
        EXPECT_EQ(p->loggers[0].values, (Json{{"comm_timeout", {{"seconds", 90}}}}));
    }
    // A starting plant file reads back as what was written.
    const auto again = fleet::ParsePlant(fleet::PlantCsv(csv->loggers), error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(again->loggers[0].name, "Roof, \"north\"");
    EXPECT_EQ(again->loggers[0].serial, "A1");
}

}  // namespace
}  // namespace kelvora
