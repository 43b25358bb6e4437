// kelvora-cli against a logger whose readings try it: answers that end in a
// 0x15 that is data, and meter precisions no item of the page lists.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/cli.h"
#include "record/snapshot.h"
#include "sim/handlers_meter.h"
#include "sim/value_cases.h"
#include "support/fast_link.h"
#include "support/temp_dir.h"

namespace kelvora {
namespace {

using record::Json;

// Each test gets a simulator carrying both value cases before it starts, so every command below
// meets answers ending in 0x15 and meter precisions the page does not list; SetUp stops the test
// if Start does not return 0.
struct CliValues : ::testing::Test {
    void SetUp() override {
        sim::ApplyValueCase(sim, sim::ValueCase::kNakTail);
        sim::ApplyValueCase(sim, sim::ValueCase::kUnlistedPrecision);
        ASSERT_EQ(sim.Start(0), 0);
    }
    void TearDown() override { sim.Stop(); }

    struct Result {
        int status;
        std::string out, err;
    };
    // Puts --logger with the simulator's loopback port ahead of the given arguments, so tests pass
    // only the command itself, and captures exit status, standard output and error output as
    // strings.
    Result Run(std::initializer_list<std::string> args) {
        std::vector<std::string> v{"--logger", "127.0.0.1:" + std::to_string(sim.Port())};
        v.insert(v.end(), args);
        cli::Environment env;
        env.timing = test::FastTiming();
        env.connectWaitMs = 5000;
        std::ostringstream out, err;
        const int status = cli::Run(v, out, err, env);
        return {status, out.str(), err.str()};
    }
    // A non-zero status is recorded as a failure showing the error text, and an empty Json is
    // returned instead of parsing output that is not JSON.
    Json RunJson(std::initializer_list<std::string> args) {
        const Result r = Run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return r.status == 0 ? Json::parse(r.out) : Json();
    }

    sim::LoggerSimulator sim;
    test::TempDir dir;
};

TEST_F(CliValues, ReadsAnswersEndingIn0x15AsData) {
    // 31 registers from address 41500; the last, 21 (0x15), must come back as a value rather than
    // end the answer.
    Json j = RunJson({"--json", "modbus", "read", "1", "41500", "31"});
    ASSERT_EQ(j["values"].size(), 31u);
    EXPECT_EQ(j["values"][30], 21);

    j = RunJson({"--json", "get", "protocol"});
    EXPECT_EQ(j["agc2_ip"]["value"], "21.16.1.30");

    j = RunJson({"--json", "get", "inverters"});
    EXPECT_EQ(j["inverters"]["value"].size(), 3u);

    j = RunJson({"--json", "get", "meter"});
    const Json& precisions = j["precisions"]["value"];
    // Entries 3 and 21 come from the unlisted-precision case: 0.005 and 0.277 are read back as
    // they are, not snapped to a listed step.
    ASSERT_EQ(precisions.size(), 22u);
    EXPECT_DOUBLE_EQ(precisions[3].get<double>(), 0.005);
    EXPECT_DOUBLE_EQ(precisions[21].get<double>(), 0.277);

    // The logger's refusal is still one.
    sim.InjectFault(0xB3, sim::Fault::Refuse(1));
    // With one refusal injected, the same read exits with status 1 and reports "no valid answer",
    // so a trailing 0x15 in data does not hide a real refusal.
    const Result refused = Run({"modbus", "read", "1", "41500", "31"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("no valid answer"), std::string::npos) << refused.err;
}

// A restored meter table gives the logger its unlisted precisions back as
// they were recorded.
TEST_F(CliValues, RestoreOfTheMeterTableKeepsUnlistedPrecisions) {
    const std::string file = dir.File("plant.json");
    Result r = Run({"snapshot", file});
    ASSERT_EQ(r.status, 0) << r.err;
    // Every stored precision is overwritten with 1000 after the snapshot, so the restore has to
    // write the table back.
    sim.WithState<sim::MeterState>([](sim::MeterState& s) { s.precisionThousandths.fill(1000); });
    r = Run({"--json", "restore", file, "--groups", "meter"});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    const Json outcomes = Json::parse(r.out);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0]["status"], "written and read back equal");
    // The table is in thousandths: 5 is 0.005 and 0x115 (277) is 0.277, the values the JSON read
    // shows, and entry 0 is back to 100 rather than 1000.
    const auto table = sim.State<sim::MeterState>().precisionThousandths;
    EXPECT_EQ(table[3], 5);
    EXPECT_EQ(table[21], 0x115);
    EXPECT_EQ(table[0], 100);
}

}  // namespace
}  // namespace kelvora
