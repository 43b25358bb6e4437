// kelvora-cli run in-process against the simulator on a port of its own:
// the round trip an installer makes, exit statuses and --json output.
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "record/snapshot.h"
#include "support/fast_link.h"
#include "support/temp_dir.h"

namespace kelvora {
namespace {

using record::Json;

struct Result {
    int status;
    std::string out, err;
};

struct Cli : ::testing::Test {
    void SetUp() override {
        sim.SetSerial("2406HV0000001234");
        ASSERT_EQ(sim.Start(0), 0);
        logger = "127.0.0.1:" + std::to_string(sim.Port());
    }
    void TearDown() override { sim.Stop(); }

    Result Run(std::vector<std::string> args) {
        cli::Environment env;
        env.timing = test::FastTiming();
        env.connectWaitMs = 5000;
        std::ostringstream out, err;
        const int status = cli::Run(args, out, err, env);
        return {status, out.str(), err.str()};
    }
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
    Result r = Run(With({"snapshot", file}));
    ASSERT_EQ(r.status, 0) << r.err;

    for (auto change : {With({"set", "comm_timeout", "seconds=120"}), With({"set", "meter_wiring", "mode=2"}),
                        With({"set", "compensation", "ct_ratio=300"})}) {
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
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"compensation", "ct_ratio", "200", "300"},
                                                           {"meter_wiring", "mode", "1", "2"},
                                                           {"comm_timeout", "seconds", "60", "120"}}));

    r = Run(With({"--json", "restore", file, "--groups", "comm_timeout,meter_wiring,compensation"}));
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    for (const Json& o : Json::parse(r.out)) EXPECT_EQ(o["status"], "written and read back equal") << o.dump();

    r = Run(With({"compare", file}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "no differences\n");
}

TEST_F(Cli, RestoreOfIdentityBoundGroupsWaitsForYes) {
    const std::string file = dir.File("plant.json");
    ASSERT_EQ(Run(With({"snapshot", file})).status, 0);
    sim.ClearRequests();
    Result r = Run(With({"restore", file, "--groups", "lan"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("--yes"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("refused"), std::string::npos) << r.out;
    for (const auto& q : sim.Requests()) EXPECT_NE(q.function, 0x02);
    r = Run(With({"restore", file, "--groups", "lan", "--yes"}));
    EXPECT_EQ(r.status, 0) << r.err << r.out;
}

TEST_F(Cli, ExitStatusesAndOutput) {
    const std::string snapshot = dir.File("s.json");
    ASSERT_EQ(Run(With({"snapshot", snapshot})).status, 0);
    test::WriteFile(dir.File("broken.json"), "{\"format\": 1");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* out;  // a part of stdout
        const char* err;  // a part of the one line on stderr
    };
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
        {With({"restore", snapshot, "--groups", "export_control"}), 1, "refused", ""},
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
            for (const auto& q : sim.Requests()) EXPECT_NE(q.function, 0xC1) << line;
        }
    }
}

TEST_F(Cli, NoLoggerIsAFailureInOneLine) {
    sim.Stop();
    cli::Environment env;
    env.timing = test::FastTiming();
    env.connectWaitMs = 200;
    std::ostringstream out, err;
    EXPECT_EQ(cli::Run({"--logger", logger, "identify"}, out, err, env), 1);
    EXPECT_EQ(err.str(), "kelvora-cli: no logger answers at " + logger + "\n");
}

}  // namespace
}  // namespace kelvora
