// kelvora-cli run in-process against the simulator on a port of its own:
// the round trip an installer makes, exit statuses and --json output.
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <sstream>

#include "record/snapshot.h"
#include "support/fast_link.h"
#include "support/temp_dir.h"

namespace kelvora {
namespace {

using record::Json;

// Holds the exit status of one cli::Run call and everything that call wrote to stdout and stderr.
struct Result {
    int status;
    std::string out, err;
};

struct Cli : ::testing::Test {
    void SetUp() override {
        sim.SetSerial("2406HV0000001234");
        // Start(0) lets the system choose a free port and returns 0 on success; Port() is only
        // read after it, to build the address.
        ASSERT_EQ(sim.Start(0), 0);
        logger = "127.0.0.1:" + std::to_string(sim.Port());
    }
    void TearDown() override { sim.Stop(); }

    Result Run(std::vector<std::string> args) {
        cli::Environment env;
        // The environment swaps in test::FastTiming and a 5000 ms connect wait.
        // ConnectionErrorsSayWhatHappened calls cli::Run without an environment so that it uses
        // the real waits.
        env.timing = test::FastTiming();
        env.connectWaitMs = 5000;
        std::ostringstream out, err;
        const int status = cli::Run(args, out, err, env);
        return {status, out.str(), err.str()};
    }
    // With puts "--logger <address>" first, so args[2] is the first word after the address, such
    // as "--json" or the command; later checks and the --json insertion rely on that position.
    std::vector<std::string> With(std::initializer_list<std::string> args) {
        std::vector<std::string> v{"--logger", logger};
        v.insert(v.end(), args);
        return v;
    }

    sim::LoggerSimulator sim;
    std::string logger;
    test::TempDir dir;
};

TEST_F(Cli, RoundTripSnapshotChangeThreeCompareRestoreCompareEmpty) {
    const std::string file = dir.File("plant.json");
    // A snapshot of the untouched simulator is the baseline that later compare and restore calls
    // are measured against.
    Result r = Run(With({"snapshot", file}));
    ASSERT_EQ(r.status, 0) << r.err;

    for (auto change : {With({"set", "comm_timeout", "seconds=120"}), With({"set", "meter_wiring", "mode=2"}),
                        With({"set", "export_control", "arcb=on"})}) {
        r = Run(change);
        ASSERT_EQ(r.status, 0) << r.err << r.out;
        EXPECT_NE(r.out.find("written and read back equal"), std::string::npos) << r.out;
    }

    r = Run(With({"--json", "compare", file}));
    ASSERT_EQ(r.status, 0) << r.err;
    const Json differences = Json::parse(r.out);
    std::vector<std::vector<std::string>> rows;
    for (const Json& d : differences)
        rows.push_back({d["group"].get<std::string>(), d["field"].get<std::string>(), d["a"].get<std::string>(),
                        d["b"].get<std::string>()});
    // The differences come out in the order the CLI lists its groups, not in the order the sets
    // were made. "a" is the file's value and "b" is the live value, so the arcb row reads off then
    // on.
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"export_control", "arcb", "off", "on"},
                                                           {"meter_wiring", "mode", "1", "2"},
                                                           {"comm_timeout", "seconds", "60", "120"}}));

    // Clearing here leaves only the restore's requests for the function checks below.
    sim.ClearRequests();
    r = Run(With({"--json", "restore", file, "--groups", "comm_timeout,meter_wiring,export_control"}));
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    const Json outcomes = Json::parse(r.out);
    EXPECT_EQ(outcomes.size(), 3u);
    for (const Json& o : outcomes) EXPECT_EQ(o["status"], "written and read back equal") << o.dump();
    // Of the export functions only ARCB differed: it is closed, nothing else is switched.
    std::vector<Bytes> arcb;
    // Requests with code 0x40 are collected by payload and must occur exactly once with payload
    // {2}. None of the other listed codes may be sent at all.
    for (const auto& q : sim.Requests()) {
        if (q.function == 0x40) arcb.push_back(q.payload);
        for (uint8_t other : {0x33, 0x28, 0xA6, 0x47, 0x42, 0x1D, 0xA8}) EXPECT_NE(q.function, other);
    }
    EXPECT_EQ(arcb, std::vector<Bytes>{Bytes{2}});

    // After the restore, plain compare reports exactly "no differences" and exits 0.
    r = Run(With({"compare", file}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "no differences\n");
}

TEST_F(Cli, IdentityBoundGroupsWaitForYesBeforeAnythingIsSent) {
    const std::string file = dir.File("plant.json");
    ASSERT_EQ(Run(With({"snapshot", file})).status, 0);
    std::string error;
    // The copy differs from the logger only in lan's dns value, so a restore of lan has something
    // to send.
    Json changed = record::LoadSnapshot(file, error).value();
    changed["groups"]["lan"]["fields"]["dns"]["value"] = "192.168.1.9";
    test::WriteFile(dir.File("changed.json"), changed.dump());
    // The connection count and an empty request log show that a refusal for a missing --yes
    // happens before connecting.
    const int connections = sim.Connections();
    sim.ClearRequests();
    // A restore of lan, a set of lan and a set of inverters must each exit 1 with a single error
    // naming --yes and "nothing was sent". args[3] names the file or group in the failure message.
    for (const auto& args : {With({"restore", dir.File("changed.json"), "--groups", "lan"}),
                             With({"set", "lan", "dns=192.168.1.9"}), With({"set", "inverters", "inverters=INV1:1"})}) {
        const Result r = Run(args);
        EXPECT_EQ(r.status, 1) << args[3];
        EXPECT_NE(r.err.find("--yes"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("nothing was sent"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(sim.Requests().empty());
    EXPECT_EQ(sim.Connections(), connections);

    // With --yes, the same restore and a second dns value both go through and read back as
    // verified.
    Result r = Run(With({"--json", "restore", dir.File("changed.json"), "--groups", "lan", "--yes"}));
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_EQ(Json::parse(r.out)[0]["code"], "verified") << r.out;
    r = Run(With({"--json", "set", "lan", "dns=192.168.1.253", "--yes"}));
    EXPECT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_EQ(Json::parse(r.out)[0]["code"], "verified") << r.out;
}

TEST_F(Cli, ExitStatusesAndOutput) {
    const std::string snapshot = dir.File("s.json");
    ASSERT_EQ(Run(With({"snapshot", snapshot})).status, 0);
    // The JSON is cut off before its closing brace, so loading it gives an error that contains "no
    // JSON".
    test::WriteFile(dir.File("broken.json"), "{\"format\": 1");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* out;  // a part of stdout
        const char* err;  // a part of the one line on stderr
    };
    // Status 2 marks a command line that names something wrongly: a missing or unknown command,
    // group or key, a word without "=", or modbus with no operation. Status 1 marks a value or run
    // that fails, such as a value out of range, a read-only group or a file that cannot be opened.
    // For example, "seconds=abc" and "seconds=5000" both exit 1.
    const Case cases[] = {
        {{}, 2, "", "subcommand"},
        {{"frobnicate"}, 2, "", "no command \"frobnicate\""},
        {With({"--json", "snapshto", "x.json"}), 2, "", "snapshto"},
        {{"--help"}, 0, "snapshot", ""},
        {{"identify"}, 2, "", "--logger"},
        {{"--logger", "300.1.1.1", "identify"}, 2, "", "300.1.1.1"},
        {With({"identify"}), 0, "serial_number: 2406HV0000001234", ""},
        {With({"--json", "identify"}), 0, "\"serial_number\": \"2406HV0000001234\"", ""},
        {With({"get", "nosuch"}), 2, "", "nosuch"},
        {With({"get", "comm_timeout"}), 0, "seconds  60", ""},
        {With({"--json", "get", "meter_wiring"}), 0, "\"mode\": {\n    \"value\": 1", ""},
        {With({"set", "comm_timeout", "nokey=1"}), 2, "", "nokey"},
        {With({"set", "comm_timeout", "seconds=abc"}), 1, "", "seconds"},
        {With({"set", "comm_timeout", "seconds=5000"}), 1, "", "seconds"},
        {With({"set", "comm_timeout", "seconds"}), 2, "", "key=value"},
        {With({"set", "identity", "serial_number=x"}), 1, "", "no write"},
        {With({"restore", snapshot, "--groups", "export_control"}), 0, "already equal, nothing sent", ""},
        // The capacity travels with the inverters' phase count, which no read gives.
        {With({"set", "export_control", "installed_capacity=50"}), 1, "refused", "installed_capacity"},
        {With({"set", "export_control", "pt_ratio=0"}), 1, "refused", "pt_ratio must be above 0"},
        {With({"restore", dir.File("broken.json"), "--groups", "lan"}), 1, "", "no JSON"},
        {{"compare", snapshot, snapshot}, 0, "no differences", ""},
        {{"--json", "compare", snapshot, snapshot}, 0, "[]", ""},
        {{"compare", dir.File("missing.json"), snapshot}, 1, "", "cannot open"},
        {With({"modbus", "read", "1", "41500", "3"}), 0, "", ""},
        {With({"modbus", "read", "0", "41500", "3"}), 1, "", "SLAVE"},
        {With({"modbus", "read", "1", "41500", "x"}), 1, "", "COUNT"},
        {With({"modbus", "write", "41327", "1"}), 0, "written 1 registers at 41327", ""},
        {With({"modbus", "write", "41327", "70000"}), 1, "", "VALUE"},
        {With({"modbus"}), 2, "", ""},
        {With({"--json", "groups"}), 0, "\"group\": \"compensation\"", ""},
    };
    // Every case has stdout contain c.out, where an empty string always matches. Success must
    // leave stderr empty, and failure must write exactly one line that contains c.err.
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        sim.ClearRequests();
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << line << "\n" << r.out << r.err;
        EXPECT_NE(r.out.find(c.out), std::string::npos) << line << "\n" << r.out;
        if (c.status == 0) {
            EXPECT_EQ(r.err, "") << line;
        } else {
            EXPECT_NE(r.err.find(c.err), std::string::npos) << line << "\n" << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << line << "\n" << r.err;
        }
        // A refused value sends nothing.
        if (c.status != 0) {
            // No failing case may send any of these three codes.
            for (const auto& q : sim.Requests())
                for (uint8_t set : {0xC1, 0x42, 0xA8}) EXPECT_NE(q.function, set) << line;
        }
        // Only a command that gets as far as the logger connects to it.
        if (c.args.size() < 2 || c.args[0] != "--logger") {
            // A case that does not start with --logger, such as a compare of two files, must not
            // reach the simulator at all; the invalid-address case starts with --logger and is not
            // checked here.
            EXPECT_TRUE(sim.Requests().empty()) << line;
        }
    }
}

// Whether a request changes the logger: a set or clock request, or the set
// variant of a code that carries both. The start-up request (23, payload 2)
// is the logger's handshake, sent by every session, and is not counted.
bool ChangesLogger(const sim::SimRequest& q) {
    // Any request whose code is in this set counts as a change, whatever its payload.
    static const std::set<uint8_t> sets = {0x02, 0x05, 0x16, 0x1D, 0x21, 0x25, 0x28, 0x33, 0x35, 0x40,
                                           0x42, 0x44, 0x45, 0x47, 0x52, 0x68, 0x80, 0x82, 0x99, 0xA6,
                                           0xA8, 0xAA, 0xAC, 0xB0, 0xB2, 0xB4, 0xBC, 0xBD, 0xBF, 0xC1};
    if (sets.count(q.function)) return true;
    // For the three codes that carry both kinds of request, the first payload byte chooses the
    // variant, and an empty payload gives -1, which never counts. For example, 0x49 with payload
    // {2} counts as a change, while 0x49 with {0} does not.
    const int sub = q.payload.empty() ? -1 : q.payload[0];
    if (q.function == 0x46) return sub == 1;
    if (q.function == 0x49) return sub == 1 || sub == 2;
    if (q.function == 0xBB) return sub == 1;
    return false;
}

// Keeps the changing codes in the order they were sent, so a test can require an exact list, such
// as {0x05} for --set-clock.
std::vector<int> ChangingFunctions(const std::vector<sim::SimRequest>& requests) {
    std::vector<int> out;
    for (const auto& q : requests)
        if (ChangesLogger(q)) out.push_back(q.function);
    return out;
}

TEST_F(Cli, ReadOnlyCommandsSendNoSetRequestOnAnyVersion) {
    const std::string file = dir.File("plant.json");
    ASSERT_EQ(Run(With({"snapshot", file})).status, 0);
    for (int version : {0, 1, 2, 3, 5}) {
        SCOPED_TRACE("version " + std::to_string(version));
        sim.SetVersion(version);
        for (const auto& args :
             {With({"identify"}), With({"--json", "get", "comm_timeout"}), With({"get", "scb"}),
              With({"snapshot", dir.File("again.json"), "--modbus-slave", "1"}), With({"compare", file}),
              With({"--json", "compare", file}), With({"modbus", "read", "1", "41500", "3"}), With({"groups"})}) {
            sim.ClearRequests();
            const Result r = Run(args);
            std::string line;
            for (const auto& a : args) line += a + " ";
            // The simulated version 5 does not answer the protocol page's
            // query: its snapshot is saved with that group failed.
            EXPECT_EQ(r.status, version == 5 && args[2] == "snapshot" ? 1 : 0) << line << r.err;
            // "groups" only lists the catalogue, so it alone may send no request; every other
            // command must reach the logger.
            if (args.back() != "groups") {
                EXPECT_FALSE(sim.Requests().empty()) << line;
            }
            // On every simulated version, none of these read-only commands may send anything that
            // ChangesLogger counts.
            EXPECT_EQ(ChangingFunctions(sim.Requests()), std::vector<int>{}) << line;
        }
    }
    // Asked for, the clock is set as the window sets it.
    sim.SetVersion(0);
    sim.ClearRequests();
    EXPECT_EQ(Run(With({"--set-clock", "identify"})).status, 0);
    // With --set-clock, identify sends exactly one changing request, 0x05, and nothing else that
    // changes the logger.
    EXPECT_EQ(ChangingFunctions(sim.Requests()), std::vector<int>{0x05});
}

// A command the checks refuse never reaches the logger: no connection, no request.
TEST_F(Cli, EveryCheckComesBeforeTheFirstByte) {
    const std::string file = dir.File("plant.json");
    ASSERT_EQ(Run(With({"snapshot", file})).status, 0);
    std::string error;
    Json wrong = record::LoadSnapshot(file, error).value();
    // The file now holds three faults: seconds out of range, relays removed, and meter saved as a
    // failed read. A restore of each group must be refused before connecting.
    wrong["groups"]["comm_timeout"]["fields"]["seconds"]["value"] = 5000;
    wrong["groups"].erase("relays");
    wrong["groups"]["meter"] = Json{{"ok", false}, {"error", "no valid answer"}};
    test::WriteFile(dir.File("wrong.json"), wrong.dump());
    std::vector<std::string> tooMany = With({"modbus", "write", "100"});
    // With start 100 and 124 values, the count is one more than the limit of 123 that the message
    // names.
    for (int i = 0; i < 124; ++i) tooMany.push_back("1");

    struct Case {
        std::vector<std::string> args;
        int status;
        const char* err;
    };
    // For example, a read of 125 registers from 65535 runs past the end of the address space and
    // its error names the start. A count of 126 is named as COUNT, slave 248 as SLAVE, and a start
    // of 70000 as START. dir.File("") names the temporary directory itself.
    const Case cases[] = {
        {With({"set", "comm_timeout", "seconds=abc"}), 1, "seconds"},
        {With({"set", "comm_timeout", "seconds=5000"}), 1, "seconds"},
        {With({"set", "comm_timeout", "nokey=1"}), 2, "nokey"},
        {With({"set", "nosuch", "a=1"}), 2, "nosuch"},
        {With({"set", "identity", "serial_number=x"}), 1, "no write"},
        {With({"set", "scb", "protocol=3"}), 1, "protocol"},
        {With({"set", "lan", "ip_address=192.168.1.7"}), 1, "--yes"},
        {With({"set", "inverters", "inverters=A:1"}), 1, "--yes"},
        {With({"get", "nosuch"}), 2, "nosuch"},
        {With({"modbus", "write", "65535", "1", "2", "3"}), 1, "65535"},
        {With({"modbus", "read", "1", "65535", "125"}), 1, "65535"},
        {With({"modbus", "read", "1", "40000", "126"}), 1, "COUNT"},
        {With({"modbus", "read", "248", "40000", "1"}), 1, "SLAVE"},
        {With({"modbus", "write", "70000", "1"}), 1, "START"},
        {tooMany, 1, "123"},
        {With({"snapshot", dir.File("no/such/folder/x.json")}), 1, "no/such/folder"},
        {With({"snapshot", dir.File("")}), 1, "it is a directory"},
        {With({"snapshot", file, "--modbus-slave", "300"}), 1, "300"},
        {With({"restore", file, "--groups", "nosuch"}), 2, "nosuch"},
        {With({"restore", file, "--groups", "identity"}), 1, "not restorable"},
        {With({"restore", file, "--groups", "compensation,lan"}), 1, "--yes"},
        {With({"restore", dir.File("wrong.json"), "--groups", "comm_timeout"}), 1, "seconds"},
        {With({"restore", dir.File("wrong.json"), "--groups", "relays"}), 1, "does not hold"},
        {With({"restore", dir.File("wrong.json"), "--groups", "meter"}), 1, "read failed"},
        {With({"restore", dir.File("missing.json"), "--groups", "meter"}), 1, "cannot open"},
        {With({"compare", dir.File("missing.json")}), 1, "cannot open"},
    };
    // The count is taken once, and every refused case must leave both the request log and the
    // connection count as they were.
    const int connections = sim.Connections();
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        sim.ClearRequests();
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << line << "\n" << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << line << "\n" << r.err;
        EXPECT_TRUE(sim.Requests().empty()) << line;
        EXPECT_EQ(sim.Connections(), connections) << line;
    }
}

// scb on every version: a snapshot restored at once sends nothing and ends
// equal; a changed count goes back alone; the protocol is written only on
// version 5 (function 130), never as the active-power code 68.
TEST_F(Cli, ScbRoundTripsOnEveryVersionWithoutTheActivePowerCode) {
    for (int version : {0, 1, 2, 3, 5}) {
        SCOPED_TRACE("version " + std::to_string(version));
        sim.SetVersion(version);
        const std::string file = dir.File("scb-" + std::to_string(version) + ".json");
        // The status is not checked because on version 5 a snapshot exits 1 when one group fails
        // to read; only the scb group has to be ok.
        Run(With({"snapshot", file}));
        std::string error;
        const Json taken = record::LoadSnapshot(file, error).value();
        ASSERT_TRUE(taken["groups"]["scb"]["ok"].get<bool>()) << taken["groups"]["scb"].dump();
        const Json protocol = record::GroupValues(taken, "scb")["protocol"];
        // A protocol value is read only on version 5, where it is 1. On the other versions it is
        // saved as null.
        EXPECT_EQ(protocol, version == 5 ? Json(1) : Json(nullptr));

        sim.ClearRequests();
        Result r = Run(With({"--json", "restore", file, "--groups", "scb"}));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Json::parse(r.out)[0]["code"], "unchanged") << r.out;
        EXPECT_EQ(Json::parse(r.out)[0]["status"], "already equal, nothing sent") << r.out;
        EXPECT_EQ(ChangingFunctions(sim.Requests()), std::vector<int>{});

        ASSERT_EQ(Run(With({"set", "scb", "count=9"})).status, 0);
        sim.ClearRequests();
        r = Run(With({"restore", file, "--groups", "scb"}));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("written and read back equal"), std::string::npos) << r.out;
        // The changed count goes back with exactly one changing request: 0x25 on version 5 and
        // 0x21 on the others.
        EXPECT_EQ(ChangingFunctions(sim.Requests()), std::vector<int>{version == 5 ? 0x25 : 0x21});

        sim.ClearRequests();
        // Setting protocol=2 succeeds only on version 5, which sends 0x82, that is function 130.
        // On other versions the set is refused with status 1, a detail that starts with "protocol:
        // ", and no changing request.
        r = Run(With({"--json", "set", "scb", "protocol=2"}));
        if (version == 5) {
            // The logger restarts its link; the read-back waits for it.
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(Json::parse(r.out)[0]["code"], "verified") << r.out;
            EXPECT_EQ(ChangingFunctions(sim.Requests()), std::vector<int>{0x82});
            sim.ClearRequests();
            r = Run(With({"--json", "restore", file, "--groups", "scb"}));
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(Json::parse(r.out)[0]["code"], "verified") << r.out;
            EXPECT_EQ(ChangingFunctions(sim.Requests()), std::vector<int>{0x82});
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(Json::parse(r.out)[0]["code"], "refused") << r.out;
            // rfind with position 0 can only match at the start, so this checks that the detail
            // begins with "protocol: ".
            EXPECT_EQ(Json::parse(r.out)[0]["detail"].get<std::string>().rfind("protocol: ", 0), 0u) << r.out;
            EXPECT_EQ(ChangingFunctions(sim.Requests()), std::vector<int>{});
        }
    }
}

// Each outcome, brought about by the logger's behaviour, as the table and
// the JSON give it. Before each run the logger is put back as the snapshot
// has it.
TEST_F(Cli, EveryOutcomeIsTheTruthInTheTableAndInJson) {
    const std::string file = dir.File("plant.json");
    ASSERT_EQ(Run(With({"snapshot", file})).status, 0);
    using Commands = std::vector<std::vector<std::string>>;
    struct Case {
        const char* name;
        Commands prepare;
        std::vector<std::string> args;
        std::function<void()> fault;
        std::vector<std::pair<std::string, std::string>> expected;  // group, code
        int status;
        const char* detail;  // a part of the first group's detail
    };
    // Each case runs its prepare commands, installs its fault, and then runs args. It expects the
    // listed group and code pairs in output order, the exit status, and a piece of the first
    // group's detail.
    const Case cases[] = {
        {"equal after writing",
         {},
         With({"set", "compensation", "ct_ratio=300"}),
         [] {},
         {{"compensation", "verified"}},
         0,
         ""},
        {"equal, nothing sent",
         {With({"set", "compensation", "ct_ratio=300"})},
         With({"set", "compensation", "ct_ratio=300"}),
         [] {},
         {{"compensation", "unchanged"}},
         0,
         ""},
        {"not verifiable",
         {},
         With({"set", "meter_wiring", "mode=2"}),
         [this] {
             // The observer waits for 0xBF, which the meter_wiring set sends, and then refuses
             // 0xC0. The write is acknowledged but the read-back fails, which gives "unverified"
             // with status 0.
             sim.SetRequestObserver([this](const sim::SimRequest& q) {
                 if (q.function == 0xBF) sim.InjectFault(0xC0, sim::Fault::Refuse());
             });
         },
         {{"meter_wiring", "unverified"}},
         0,
         "the read-back failed"},
        {"read back differs",
         {},
         With({"set", "compensation", "power_factor=0.951"}),
         [] {},
         {{"compensation", "differs"}},
         1,
         "power_factor reads 0.95"},
        {"partly written",
         {},
         With({"set", "lan", "dns=192.168.1.9", "dhcp=on", "--yes"}),
         [this] { sim.InjectFault(0x16, sim::Fault::Refuse()); },
         {{"lan", "partial"}},
         1,
         "sent: ip_address, subnet_mask, gateway, dns; not acknowledged: dhcp (the logger refused it)"},
        {"refused",
         {},
         With({"set", "export_control", "installed_capacity=50"}),
         [] {},
         {{"export_control", "refused"}},
         1,
         "installed_capacity"},
        {"failed, then not sent",
         {With({"set", "comm_timeout", "seconds=90"}), With({"set", "relays", "ovgr_recovery=9"})},
         With({"restore", file, "--groups", "comm_timeout,relays"}),
         [this] { sim.InjectFault(0xC1, sim::Fault::Close(1)); },
         {{"comm_timeout", "failed"}, {"relays", "not_sent"}},
         1,
         "the link was lost"},
        {"failed",
         {},
         With({"set", "meter_wiring", "mode=0"}),
         [this] { sim.InjectFault(0xBF, sim::Fault::Refuse()); },
         {{"meter_wiring", "failed"}},
         1,
         "the logger refused it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool json : {false, true}) {
            // Restoring these groups with --yes before every run means neither a case nor its
            // earlier --json pass can change what the next run starts from.
            const Result reset =
                Run(With({"restore", file, "--groups", "lan,compensation,meter_wiring,comm_timeout,relays", "--yes"}));
            ASSERT_EQ(reset.status, 0) << reset.out << reset.err;
            for (const auto& p : c.prepare) ASSERT_EQ(Run(p).status, 0);
            c.fault();
            std::vector<std::string> args = c.args;
            // --json goes at index 2, after "--logger <address>" and before the command.
            if (json) args.insert(args.begin() + 2, "--json");
            const Result r = Run(args);
            // The observer and faults are cleared right after the run, so the next reset restore
            // is not disturbed by them.
            sim.SetRequestObserver({});
            sim.ClearFaults();
            EXPECT_EQ(r.status, c.status) << r.out << r.err;
            if (json) {
                const Json outcomes = Json::parse(r.out);
                ASSERT_EQ(outcomes.size(), c.expected.size()) << r.out;
                for (size_t i = 0; i < outcomes.size(); ++i) {
                    EXPECT_EQ(outcomes[i]["group"], c.expected[i].first);
                    EXPECT_EQ(outcomes[i]["code"], c.expected[i].second) << r.out;
                }
                EXPECT_NE(outcomes[0]["detail"].get<std::string>().find(c.detail), std::string::npos) << r.out;
            } else {
                for (const auto& [group, code] : c.expected) EXPECT_NE(r.out.find(group), std::string::npos);
                EXPECT_NE(r.out.find(c.detail), std::string::npos) << r.out;
            }
            // Anything but "equal" is named on stderr, in one line.
            const bool quiet = c.expected[0].second == "verified" || c.expected[0].second == "unchanged";
            EXPECT_EQ(r.err.empty(), quiet) << r.err;
            EXPECT_LE(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
    }
}

// The JSON a script reads: typed values beside their text, each failed
// group's reason, every group the record can hold.
TEST_F(Cli, JsonCarriesTypedValuesReasonsAndEveryGroup) {
    const std::string file = dir.File("plant.json");
    ASSERT_EQ(Run(With({"snapshot", file})).status, 0);
    // Two fields of one group change, so compare gives exactly two differences, with the switch
    // first and seconds second.
    ASSERT_EQ(Run(With({"set", "comm_timeout", "enabled=on", "seconds=120"})).status, 0);
    Result r = Run(With({"--json", "compare", file}));
    ASSERT_EQ(r.status, 0) << r.err;
    const Json differences = Json::parse(r.out);
    ASSERT_EQ(differences.size(), 2u) << r.out;
    // Each difference gives the text form in a and b, the typed form in a_value and b_value, and a
    // unit, which is empty for a switch and "s" for seconds.
    EXPECT_EQ(differences[0], (Json{{"group", "comm_timeout"},
                                    {"field", "enabled"},
                                    {"a", "off"},
                                    {"b", "on"},
                                    {"a_value", false},
                                    {"b_value", true},
                                    {"unit", ""},
                                    {"differs", true}}));
    EXPECT_EQ(differences[1]["a_value"], 60);
    EXPECT_EQ(differences[1]["b_value"], 120);
    EXPECT_EQ(differences[1]["unit"], "s");

    // Refusing 0xC2 makes the comm_timeout query fail. The snapshot still prints JSON and exits 1,
    // with the failed group's reason, while meter_wiring is shown only as ok.
    sim.InjectFault(0xC2, sim::Fault::Refuse());
    r = Run(With({"--json", "snapshot", dir.File("part.json")}));
    sim.ClearFaults();
    EXPECT_EQ(r.status, 1);
    const Json saved = Json::parse(r.out);
    EXPECT_EQ(saved["groups"]["comm_timeout"]["ok"], false);
    EXPECT_EQ(saved["groups"]["comm_timeout"]["error"], "no valid answer to the communication timeout query");
    EXPECT_EQ(saved["groups"]["meter_wiring"], (Json{{"ok", true}}));

    // groups needs no logger. Its last entry is the read-only modbus_slave_N with four fields, and
    // the first of those has a count of 31.
    r = Run({"--json", "groups"});
    ASSERT_EQ(r.status, 0);
    const Json groups = Json::parse(r.out);
    const Json& slave = groups.back();
    EXPECT_EQ(slave["group"], "modbus_slave_N");
    EXPECT_EQ(slave["write"], "no");
    ASSERT_EQ(slave["fields"].size(), 4u);
    EXPECT_EQ(slave["fields"][0]["count"], 31);
    for (const Json& g : groups) {
        if (g["group"] == "scb") {
            EXPECT_NE(g["note"].get<std::string>().find("version 5"), std::string::npos);
        }
    }
}

TEST_F(Cli, ConnectionErrorsSayWhatHappened) {
    // A port nobody listens on is refused at once, with the real waits.
    const std::string closed = logger;
    // With the simulator stopped, nothing listens on the old port. The default timings must still
    // end within 3 s with exactly the "connection refused" line.
    sim.Stop();
    {
        std::ostringstream out, err;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(cli::Run({"--logger", closed, "identify"}, out, err), 1);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
        EXPECT_EQ(err.str(), "kelvora-cli: connection refused by " + closed + "\n");
    }
    // A restart can get a new port, so the address is built again.
    ASSERT_EQ(sim.Start(0), 0);
    logger = "127.0.0.1:" + std::to_string(sim.Port());
    struct Case {
        const char* name;
        int function;
        sim::Fault fault;
        std::string err;
    };
    // Each fault hits one request of the start-up sequence, and the message names that step and
    // its code in decimal; for example, 0x1F appears as function 31 and 0x12 as 18.
    const Case cases[] = {
        {"refused identification", 0x00, sim::Fault::Refuse(), "answered, but refused its identification (function 0)"},
        {"garbled identification", 0x00, sim::Fault::BadChecksum(),
         "answered its identification (function 0) with a garbled frame (checksum error)"},
        {"refused version query", 0x09, sim::Fault::Refuse(), "answered, but refused the version query (function 9)"},
        {"silent at once", sim::kAnyFunction, sim::Fault::NoAnswer(),
         "nothing answered at " + logger +
             ": the connection was accepted, but the version query (function 9) got no answer"},
        {"silent later", 0x1F, sim::Fault::NoAnswer(),
         "fell silent during the start-up, at the network settings query (function 31)"},
        {"closed", 0x12, sim::Fault::Close(),
         "closed the connection during the start-up, at the firmware query (function 18)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.InjectFault(c.function, c.fault);
        const Result r = Run(With({"identify"}));
        sim.ClearFaults();
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        // Each message must describe the specific step rather than the general "no logger
        // answers", and fit on one line.
        EXPECT_EQ(r.err.find("no logger answers"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}
}  // namespace
}  // namespace kelvora
