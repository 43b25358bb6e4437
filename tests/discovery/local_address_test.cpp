/*
 * Table-driven tests for the helpers that pick which address to sweep, run on built input rather
 * than the live network. ChooseLocalAddress picks from an interface list, SplitLocalAddress splits
 * a dotted address into prefix and host number, and DefaultRouteInterface reads route-table text.
 * Interface addresses are built with Ip in host order, and FormatIpv4 is checked to print them
 * back in the same order.
 */
#include <gtest/gtest.h>

#include "link/Discovery.h"
#include "platform/net_interfaces.h"

namespace kelvora {
namespace {

using platform::NetInterface;

// Packs the first octet into the top byte, so Ip(192, 168, 1, 7) is 0xC0A80107.
constexpr uint32_t Ip(unsigned a, unsigned b, unsigned c, unsigned d) { return a << 24 | b << 16 | c << 8 | d; }

// Fields go name, up, loopback, address, default route, as the cases below use them; Lo is an up
// loopback with no default route.
NetInterface Lo() { return {"lo", true, true, Ip(127, 0, 0, 1), false}; }

struct ChoiceCase {
    const char* name;
    std::vector<NetInterface> interfaces;
    std::string expected;
};

TEST(ChooseLocalAddress, TakesTheDefaultRouteElseTheFirstUpInterface) {
    const ChoiceCase cases[] = {
        {"default route on the second interface wins over the first",
         {Lo(), {"eth0", true, false, Ip(10, 0, 3, 15), false}, {"wlan0", true, false, Ip(192, 168, 1, 7), true}},
         "192.168.1.7"},
        {"no default route: first interface that is up and not loopback",
         {Lo(),
          {"eth0", false, false, Ip(10, 0, 0, 2), false},
          {"eth1", true, false, Ip(172, 16, 4, 9), false},
          {"eth2", true, false, Ip(192, 168, 1, 3), false}},
         "172.16.4.9"},
        {"default route on an interface that is down: fall back",
         {{"eth0", false, false, Ip(10, 0, 0, 2), true}, {"eth1", true, false, Ip(192, 168, 8, 20), false}},
         "192.168.8.20"},
        {"only loopback: nothing to sweep", {Lo()}, ""},
        {"no interfaces at all", {}, ""},
        {"a 127.0.1.1 look-alike on a non-loopback link is never swept",
         {Lo(), {"dummy0", true, false, Ip(127, 0, 1, 1), true}},
         ""},
        {"an interface without an address is skipped",
         {{"eth0", true, false, 0, true}, {"eth1", true, false, Ip(10, 1, 2, 3), false}},
         "10.1.2.3"},
        {"loopback flag wins even with a default route",
         {{"lo", true, true, Ip(127, 0, 0, 1), true}, {"eth0", true, false, Ip(10, 9, 8, 7), false}},
         "10.9.8.7"},
        {"several addresses on the default interface: its first",
         {{"eth0", true, false, Ip(192, 168, 1, 40), true}, {"eth0", true, false, Ip(192, 168, 2, 40), true}},
         "192.168.1.40"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, ChooseLocalAddress(c.interfaces)) << c.name;
}

// The prefix is the first three dotted parts and the host number the fourth. An empty string, a
// missing fourth part or a part above 255 each return false.
TEST(SplitLocalAddress, GivesPrefixAndHostNumber) {
    LocalAddress local;
    ASSERT_TRUE(SplitLocalAddress("192.168.1.7", &local));
    EXPECT_EQ("192.168.1", local.prefix);
    EXPECT_EQ(7, local.hostNumber);
    ASSERT_TRUE(SplitLocalAddress("10.0.0.254", &local));
    EXPECT_EQ("10.0.0", local.prefix);
    EXPECT_EQ(254, local.hostNumber);
    EXPECT_FALSE(SplitLocalAddress("", &local));
    EXPECT_FALSE(SplitLocalAddress("192.168.1", &local));
    EXPECT_FALSE(SplitLocalAddress("192.168.1.300", &local));
}

// Rows follow the /proc/net/route layout. A default route has destination 00000000 and needs the
// up flag 0x1; 0x0002 alone does not count. Among several defaults the lower metric wins, so 100
// beats 600 whatever the row order.
TEST(DefaultRouteInterface, ReadsTheRouteTable) {
    // The header line is fed along with the rows, so the parser must skip it as it would in the
    // real file.
    const std::string header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    struct Case {
        const char* name;
        std::string rows;
        std::string expected;
    } cases[] = {
        {"one default route",
         "eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
         "eth0\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n",
         "eth0"},
        {"lowest metric wins",
         "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
         "eth0\t00000000\t0100000A\t0003\t0\t0\t100\t00000000\t0\t0\t0\n",
         "eth0"},
        {"only network routes", "eth0\t0001A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n", ""},
        {"a default route that is not up", "eth0\t00000000\t0101A8C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n", ""},
        {"empty table", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, platform::DefaultRouteInterface(header + c.rows)) << c.name;
}

// The value is read most significant byte first, matching Ip; 0 and all ones cover both ends of
// the range.
TEST(FormatIpv4, DottedDecimal) {
    EXPECT_EQ("192.168.1.200", platform::FormatIpv4(Ip(192, 168, 1, 200)));
    EXPECT_EQ("0.0.0.0", platform::FormatIpv4(0));
    EXPECT_EQ("255.255.255.255", platform::FormatIpv4(0xFFFFFFFFu));
}

}  // namespace
}  // namespace kelvora
