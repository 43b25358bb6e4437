// discover on a /24 of our own (see discovery/sweep_net.h): 20 loggers, each
// a simulator listening in its peer's namespace, a host that answers echo
// but is no logger, and one that answers nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <sstream>
#include <thread>

#include "cli/cli.h"
#include "discovery/sweep_net.h"
#include "fleet/plant.h"
#include "record/groups.h"
#include "support/fast_link.h"

namespace kelvora {
namespace {

using record::Json;
using test::SweepNet;
using test::SweepPeer;

constexpr int kOwnNumber = 7;
constexpr int kLoggers = 20;

int LoggerHost(int i) { return 20 + i * 11; }  // spread over the /24
std::string SerialOf(int i) { return "2407HV00000000" + std::to_string(10 + i); }

class Discover : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string problem = SweepNet::IsolationProblem();
        if (!problem.empty()) GTEST_SKIP() << problem;
        subnet_ = 10 + static_cast<int>(getpid() % 200);
        std::vector<SweepPeer> peers;
        for (int i = 0; i < kLoggers; ++i) {
            char mac[32];
            snprintf(mac, sizeof mac, "36:35:00:00:01:%02x", i);
            peers.push_back({LoggerHost(i), mac});
        }
        peers.push_back({9, "02:00:00:00:00:09"});           // answers echo, no logger
        peers.push_back({250, "36:35:00:00:00:fa", false});  // a logger's MAC, but silent
        ASSERT_EQ("", net_.Build(subnet_, kOwnNumber, peers));
        for (int i = 0; i < kLoggers; ++i) {
            sims_.push_back(std::make_unique<sim::LoggerSimulator>());
            sims_[static_cast<size_t>(i)]->SetSerial(SerialOf(i));
            // The simulator's socket is made inside the peer's namespace, so
            // it is reached over the bridge like a logger on the LAN.
            int started = -1;
            std::thread([&] {
                const int ns = open(("/var/run/netns/" + net_.PeerNamespaceName(static_cast<size_t>(i))).c_str(),
                                    O_RDONLY | O_CLOEXEC);
                if (ns < 0) return;
                if (setns(ns, CLONE_NEWNET) == 0)
                    started = sims_[static_cast<size_t>(i)]->Start(1234, net_.Address(LoggerHost(i)));
                close(ns);
            }).join();
            ASSERT_EQ(started, 0) << i;
        }
    }
    void TearDown() override {
        for (auto& s : sims_) s->Stop();
        net_.TearDown();
    }

    std::pair<int, std::string> Run(std::vector<std::string> args) {
        cli::Environment env;
        env.timing = test::FastTiming();
        env.connectWaitMs = 5000;
        std::ostringstream out, err;
        const int status = cli::Run(args, out, err, env);
        return {status, out.str() + err.str()};
    }

    SweepNet net_;
    int subnet_ = 0;
    std::vector<std::unique_ptr<sim::LoggerSimulator>> sims_;
};

TEST_F(Discover, FindsEveryLoggerAndIdentifiesEach) {
    const auto [status, out] = Run({"--json", "discover"});
    ASSERT_EQ(status, 0) << out;
    std::vector<Json> rows;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) rows.push_back(Json::parse(line));
    ASSERT_EQ(rows.size(), static_cast<size_t>(kLoggers)) << out;
    for (int i = 0; i < kLoggers; ++i) {
        const Json& row = rows[static_cast<size_t>(i)];
        EXPECT_EQ(row["address"], net_.Address(LoggerHost(i))) << row;
        EXPECT_EQ(row["serial_number"], SerialOf(i)) << row;
        EXPECT_TRUE(row.contains("firmware_version")) << row;
        EXPECT_EQ(row["mac"].get<std::string>().substr(0, 5), "36-35") << row;
    }

    // The same network named, as a starting plant file.
    const auto [csvStatus, csv] = Run({"discover", "--csv", "--network", net_.Address(0) + "/24"});
    ASSERT_EQ(csvStatus, 0) << csv;
    std::string error;
    const auto plant = fleet::ParsePlant(csv, error);
    ASSERT_TRUE(plant) << error << csv;
    ASSERT_EQ(plant->loggers.size(), static_cast<size_t>(kLoggers));
    for (int i = 0; i < kLoggers; ++i) {
        EXPECT_EQ(plant->loggers[static_cast<size_t>(i)].address, net_.Address(LoggerHost(i)));
        EXPECT_EQ(plant->loggers[static_cast<size_t>(i)].serial, SerialOf(i));
    }
}

}  // namespace
}  // namespace kelvora
