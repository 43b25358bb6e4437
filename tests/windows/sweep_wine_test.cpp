// A discovery sweep under Wine over a network scripts/windows-test builds
// around the program (it cannot build one itself: no namespaces on Windows):
// a /24 on a veth pair whose far end sits in a namespace of its own, with
// the logger's MAC on one host and another maker's MAC on a second.
// KELVORA_SWEEP_LOGGER and KELVORA_SWEEP_OTHER name those hosts; without
// them the test skips.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "link/Discovery.h"
#include "platform/icmp.h"
#include "platform/socket.h"
#include "support/wine.h"

namespace kelvora {
namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The IP Helper's echo on a real network: both hosts answer, an empty
// address of the /24 does not.
TEST(WineSweep, EchoReachesTheHostsOfTheNetworkAndNoOther) {
    const std::string logger = Env("KELVORA_SWEEP_LOGGER"), other = Env("KELVORA_SWEEP_OTHER");
    if (logger.empty() || other.empty()) GTEST_SKIP() << "no sweep network built (scripts/windows-test builds one)";
    const uint8_t data[32] = {0x61};
    for (const auto& [address, answers] : {std::pair{logger, true}, {other, true}, {std::string("10.77.0.9"), false}}) {
        platform::IcmpSocket icmp;
        int error = 0;
        ASSERT_EQ(icmp.Open(platform::IcmpSocketKind::Ping, &error), 0);
        uint32_t networkAddress = 0;
        ASSERT_TRUE(platform::ParseIpv4(address.c_str(), &networkAddress));
        EXPECT_EQ(icmp.Echo(networkAddress, data, sizeof data, 64, 500, &error), answers ? 1 : 0) << address;
    }
}

TEST(WineSweep, FindsTheHostWithTheLoggersMacAndNotTheOther) {
    if (test::RunningUnderWine())
        GTEST_SKIP()
            << "Wine's SendARP resolves nothing, and its neighbour table lacks the hosts that just answered the echo, "
               "so the sweep finds nothing (the echo is tested above, the MAC rule by its table of MACs)";
    const std::string logger = Env("KELVORA_SWEEP_LOGGER"), other = Env("KELVORA_SWEEP_OTHER");
    if (logger.empty() || other.empty()) GTEST_SKIP() << "no sweep network built (scripts/windows-test builds one)";
    DiscoveryOptions options;
    options.timing = {0, 200, 2};
    Discovery discovery(options);
    ASSERT_EQ(discovery.StartDiscovery(), kSweepStarted);
    discovery.WaitForSweep();
    EXPECT_EQ(discovery.ProbedCount(), kLastHostNumber);
    EXPECT_EQ(discovery.FoundAddress(), logger);

    // Each host alone: the logger's MAC decides, not the answer to the echo.
    EXPECT_EQ(discovery.ProbeHost(other), 0);
    EXPECT_EQ(discovery.ProbeHost(logger), 1);
}

TEST(LoggerMac, OnlyThePrefix3635Counts) {
    struct Case {
        uint8_t mac[6];
        bool logger;
    } cases[] = {
        {{0x36, 0x35, 0x00, 0x00, 0x00, 0x05}, true},  {{0x36, 0x35, 0xFF, 0xFF, 0xFF, 0xFF}, true},
        {{0x35, 0x36, 0x00, 0x00, 0x00, 0x05}, false}, {{0x36, 0x34, 0x00, 0x00, 0x00, 0x05}, false},
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsLoggerMac(c.mac), c.logger) << int(c.mac[0]) << ":" << int(c.mac[1]);
}

}  // namespace
}  // namespace kelvora
