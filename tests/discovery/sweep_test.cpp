// End-to-end sweeps over a /24 of our own (see sweep_net.h): a logger
// (MAC 36:35:...), a host with MAC 36:36:..., and a host that ignores echo
// requests. Each full sweep takes a few seconds, so there are only a few.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>

#include "link/Discovery.h"
#include "log/diag_log.h"
#include "platform/codepage.h"
#include "support/temp_dir.h"
#include "sweep_net.h"

namespace kelvora {
namespace {

using test::SweepNet;
using test::SweepPeer;

constexpr int kOwnNumber = 7;
constexpr size_t kLoggerPeer = 0, kOtherPeer = 1, kSilentPeer = 2;

// Shorter than the real pauses so the suite stays quick; the probes are the same.
DiscoveryTiming TestTiming() { return {20, 80, 3}; }

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

void SetPingGroupRange(const char* range) {
    ASSERT_EQ(0, SweepNet::Sh("echo '%s' > /proc/sys/net/ipv4/ping_group_range", range));
}

class SweepTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string problem = SweepNet::IsolationProblem();
        if (!problem.empty()) GTEST_SKIP() << problem;
        subnet_ = 10 + static_cast<int>(getpid() % 200);
        ASSERT_EQ("",
                  net_.Build(subnet_, kOwnNumber,
                             {{5, "36:35:00:00:00:05"}, {9, "36:36:00:00:00:09"}, {200, "02:00:00:00:00:c8", false}}));
        diaglog::Redirect(dir_.File("sweep.log"));
    }
    void TearDown() override {
        diaglog::Redirect("");
        net_.TearDown();
    }

    DiscoveryOptions Options(DiscoveryMethod method) {
        DiscoveryOptions o;
        o.timing = TestTiming();
        o.method = method;
        o.onProbe = [this](int n) {
            std::lock_guard<std::mutex> g(probesMutex_);
            ++probes_[n];
        };
        return o;
    }

    std::string Log() {
        std::string raw = test::ReadFile(dir_.File("sweep.log"));
        if (raw.size() >= 2) raw.erase(0, 2);  // byte-order mark
        return platform::Utf16LeToUtf8(raw);
    }

    // Every number 1..255 but our own probed exactly once, 0 and ours never.
    void ExpectEachNumberProbedOnce() {
        std::lock_guard<std::mutex> g(probesMutex_);
        EXPECT_EQ(0, probes_.count(0));
        EXPECT_EQ(0, probes_.count(kOwnNumber));
        for (int n = 1; n <= kLastHostNumber; ++n)
            if (n != kOwnNumber) {
                EXPECT_EQ(1, probes_[n]) << "host number " << n;
            }
        EXPECT_EQ(static_cast<size_t>(kLastHostNumber - 1), probes_.size());
    }

    // The found logger and the log lines every sweep writes.
    void ExpectSweepResult(Discovery& d, const std::string& log) {
        EXPECT_FALSE(d.SweepRunning());
        EXPECT_EQ(net_.Address(5), d.FoundAddress());
        EXPECT_EQ(kLastHostNumber, d.ProbedCount());
        EXPECT_EQ(1u, Count(log, "Scan Result---IP = " + net_.Address(5) + "--MacAddress = 36-35-00-00-00-05"));
        EXPECT_EQ(1u, Count(log, "Scan Result---IP = " + net_.Address(9) + "--MacAddress = 36-36-00-00-00-09"));
        EXPECT_EQ(1u, Count(log, "WaitForMultipleObjects(SOCKET_NUMBER,m_hThread,TRUE,INFINITE);"));
        // Our own address and .0 appear in no line.
        for (int n : {0, kOwnNumber}) {
            EXPECT_EQ(0u, Count(log, "Ip = " + net_.Address(n) + ",")) << n;
            EXPECT_EQ(0u, Count(log, "IP = " + net_.Address(n) + "--")) << n;
        }
        ExpectEachNumberProbedOnce();
    }

    void ExpectEchoSweepLog(const std::string& log) {
        EXPECT_EQ(1u, Count(log, "Ping测试返回的结果:  Ip = " + net_.Address(5) + "\r\n"));
        // The silent host gets all three attempts and is never asked for its MAC.
        EXPECT_EQ(3u, Count(log, "Ping测试失败...Ip = " + net_.Address(200) + ",GetLastError("));
        EXPECT_EQ(0u, Count(log, "IP = " + net_.Address(200) + "--"));
        // An empty address gets three attempts as well.
        EXPECT_EQ(3u, Count(log, "Ping测试失败...Ip = " + net_.Address(100) + ",GetLastError("));
        EXPECT_EQ(3, net_.EchoRequestsSeen(kSilentPeer));
        for (size_t peer : {kLoggerPeer, kOtherPeer}) {
            long seen = net_.EchoRequestsSeen(peer);
            EXPECT_GE(seen, 1) << peer;
            EXPECT_LE(seen, 3) << peer;
        }
    }

    SweepNet net_;
    test::TempDir dir_;
    int subnet_ = 0;
    std::mutex probesMutex_;
    std::map<int, int> probes_;
};

TEST_F(SweepTest, RawIcmpSweepFindsTheLoggerAndRefusesASecondSweep) {
    SetPingGroupRange("1 0");  // no ping sockets: as root the raw socket is next
    Discovery d(Options(DiscoveryMethod::Auto));
    ASSERT_EQ(kSweepStarted, d.StartDiscovery());
    EXPECT_EQ(DiscoveryMethod::RawSocket, d.MethodInUse());
    EXPECT_EQ("10.77." + std::to_string(subnet_), d.LocalPrefix());
    EXPECT_EQ(kOwnNumber, d.LocalHostNumber());

    // A second sweep while this one runs is refused and changes nothing:
    // the counts below show no second set of workers drew numbers.
    EXPECT_TRUE(d.SweepRunning());
    EXPECT_EQ(kSweepRefused, d.StartDiscovery());

    d.WaitForSweep();
    std::string log = Log();
    ExpectSweepResult(d, log);
    ExpectEchoSweepLog(log);
    EXPECT_EQ(1u, Count(log, "ICMP echo over a raw socket"));
    EXPECT_EQ(1u, Count(log, "a sweep is still running, the new one is refused"));
}

TEST_F(SweepTest, PingSocketSweepFindsTheLogger) {
    SetPingGroupRange("0 0");  // root's group may open ping sockets
    Discovery d(Options(DiscoveryMethod::Auto));
    ASSERT_EQ(kSweepStarted, d.StartDiscovery());
    EXPECT_EQ(DiscoveryMethod::PingSocket, d.MethodInUse());
    d.WaitForSweep();
    std::string log = Log();
    ExpectSweepResult(d, log);
    ExpectEchoSweepLog(log);
    EXPECT_EQ(1u, Count(log, "ICMP echo over a ping socket"));
}

// Without ICMP the neighbour table still names the logger: no echo request
// leaves, and the host that ignores echo requests is resolved like the others.
TEST_F(SweepTest, UdpNeighbourSweepFindsTheLoggerWithoutIcmp) {
    Discovery d(Options(DiscoveryMethod::UdpNeighbour));
    ASSERT_EQ(kSweepStarted, d.StartDiscovery());
    EXPECT_EQ(DiscoveryMethod::UdpNeighbour, d.MethodInUse());
    d.WaitForSweep();
    std::string log = Log();
    ExpectSweepResult(d, log);
    EXPECT_EQ(1u, Count(log, "Scan Result---IP = " + net_.Address(200) + "--MacAddress = 02-00-00-00-00-c8"));
    EXPECT_EQ(0u, Count(log, "Ping测试"));
    // One line for each of the 250 empty unicast addresses, never resolved
    // within the wait, and one for .255, the broadcast address (EACCES).
    EXPECT_EQ(250u, Count(log, "SendARP Error:110\r\n"));
    EXPECT_EQ(1u, Count(log, "SendARP Error:13\r\n"));
    EXPECT_EQ(1u, Count(log, "UDP datagram and neighbour table"));
    for (size_t peer : {kLoggerPeer, kOtherPeer, kSilentPeer}) EXPECT_EQ(0, net_.EchoRequestsSeen(peer)) << peer;
}

// A normal user may open neither ICMP socket here: the sweep falls back to
// the neighbour table and still finds the logger.
TEST_F(SweepTest, UnprivilegedUserStillFindsTheLogger) {
    SetPingGroupRange("1 0");
    const std::string expected = net_.Address(5);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        DiscoveryOptions o;
        o.timing = {1, 20, 3};
        Discovery d(o);
        if (d.StartDiscovery() != kSweepStarted) _exit(4);
        d.WaitForSweep();
        if (d.MethodInUse() != DiscoveryMethod::UdpNeighbour) _exit(5);
        _exit(d.FoundAddress() == expected ? 0 : 6);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    // 3 cannot drop root, 4 no sweep, 5 an ICMP method was used, 6 logger not found
    EXPECT_EQ(0, WEXITSTATUS(status));
}

TEST_F(SweepTest, MethodChoiceFallsBackInsteadOfFailing) {
    struct Case {
        const char* pingGroups;
        DiscoveryMethod asked;
        DiscoveryMethod used;
    } cases[] = {
        {"1 0", DiscoveryMethod::Auto, DiscoveryMethod::RawSocket},
        {"0 0", DiscoveryMethod::Auto, DiscoveryMethod::PingSocket},
        {"0 0", DiscoveryMethod::RawSocket, DiscoveryMethod::RawSocket},
        {"1 0", DiscoveryMethod::PingSocket, DiscoveryMethod::RawSocket},
        {"0 0", DiscoveryMethod::UdpNeighbour, DiscoveryMethod::UdpNeighbour},
    };
    for (const auto& c : cases) {
        SetPingGroupRange(c.pingGroups);
        Discovery d(Options(c.asked));
        ASSERT_EQ(kSweepStarted, d.StartDiscovery());
        EXPECT_EQ(c.used, d.MethodInUse()) << c.pingGroups << " asked " << DiscoveryMethodName(c.asked);
        d.Stop();
        EXPECT_FALSE(d.SweepRunning());
    }
}

// Tests and the dialog stop sweeps early; every worker must end and be joined.
TEST_F(SweepTest, SweepsStopAndRestartCleanly) {
    for (int round = 0; round < 20; ++round) {
        DiscoveryOptions o = Options(DiscoveryMethod::UdpNeighbour);
        o.timing.pauseMs = 5000;  // long enough for any build; Stop cuts it short
        Discovery d(o);
        ASSERT_EQ(kSweepStarted, d.StartDiscovery());
        EXPECT_TRUE(d.SweepRunning());
        d.Stop();  // the workers are still in their first pause
        EXPECT_FALSE(d.SweepRunning());
        EXPECT_EQ(0, d.ProbedCount());
        ASSERT_EQ(kSweepStarted, d.StartDiscovery());  // a stopped sweep may be started again
        EXPECT_TRUE(d.SweepRunning());
        // the destructor stops and joins this one
    }
    std::lock_guard<std::mutex> g(probesMutex_);
    EXPECT_TRUE(probes_.size() < static_cast<size_t>(kLastHostNumber));
}

// A PC with no IPv4 address besides loopback starts no worker.
TEST(SweepWithoutAddress, StartsNoWorkerAndFindsNothing) {
    std::string problem = SweepNet::IsolationProblem();
    if (!problem.empty()) GTEST_SKIP() << problem;
    SweepNet net;
    ASSERT_EQ("", net.Enter());  // a private namespace holding only lo
    int probes = 0;
    DiscoveryOptions o;
    o.onProbe = [&](int) { ++probes; };
    Discovery d(o);
    EXPECT_EQ(kNothingToSweep, d.StartDiscovery());
    EXPECT_FALSE(d.SweepRunning());
    d.WaitForSweep();
    EXPECT_EQ("", d.FoundAddress());
    EXPECT_EQ("", d.LocalPrefix());
    EXPECT_EQ(0, probes);
}

// The interface list as the kernel gives it: the default route's interface
// wins over one listed before it, and loopback is never chosen.
TEST(FindLocalAddressHere, PrefersTheDefaultRouteInterface) {
    std::string problem = SweepNet::IsolationProblem();
    if (!problem.empty()) GTEST_SKIP() << problem;
    SweepNet net;
    ASSERT_EQ("", net.Enter());
    ASSERT_EQ(0, SweepNet::Sh("ip link add kdfirst type bridge && ip link set kdfirst up && "
                              "ip addr add 10.88.0.2/24 dev kdfirst"));
    EXPECT_EQ("10.88.0.2", FindLocalAddress());  // no default route: the first one up
    ASSERT_EQ(0, SweepNet::Sh("ip link add kdsecond type bridge && ip link set kdsecond up && "
                              "ip addr add 10.89.0.3/24 dev kdsecond && "
                              "ip route add default via 10.89.0.1 dev kdsecond"));
    EXPECT_EQ("10.89.0.3", FindLocalAddress());
    int withRoute = 0;
    for (const auto& n : platform::ListNetInterfaces()) {
        if (n.name == "lo") {
            EXPECT_TRUE(n.loopback);
        }
        if (n.defaultRoute) {
            ++withRoute;
            EXPECT_EQ("kdsecond", n.name);
        }
    }
    EXPECT_EQ(1, withRoute);
    SweepNet::Sh("ip link del kdfirst; ip link del kdsecond");
}

}  // namespace
}  // namespace kelvora
