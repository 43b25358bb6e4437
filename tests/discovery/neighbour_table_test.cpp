/*
 * Tests the helpers that name a logger during a sweep: finding one address's MAC in /proc/net/arp
 * text, the 36:35 prefix check, and the ICMP checksum. Addresses for the ARP lookup go in network
 * byte order, built by Net, and the MAC comes back through a six-byte buffer the caller owns.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <array>

#include "link/Discovery.h"
#include "platform/icmp.h"
#include "platform/neighbour.h"

namespace kelvora {
namespace {

// inet_pton stores the address in network byte order, the form FindMacInArpTable compares against.
uint32_t Net(const char* dotted) {
    in_addr a{};
    inet_pton(AF_INET, dotted, &a);
    return a.s_addr;
}

// Flags 0x2 mark a complete entry and 0x6 a complete permanent one, while 0x0 with a zero MAC is
// still resolving. The addresses .5 and .50 share leading text, so matching by substring would
// fail.
const std::string kArpTable =
    "IP address       HW type     Flags       HW address            Mask     Device\n"
    "10.77.1.5        0x1         0x2         36:35:00:00:00:05     *        kdbr\n"
    "10.77.1.50       0x1         0x2         36:36:00:00:00:32     *        kdbr\n"
    "10.77.1.9        0x1         0x0         00:00:00:00:00:00     *        kdbr\n"
    "10.77.1.77       0x1         0x6         02:ab:cd:ef:01:23     *        kdbr\n";

TEST(FindMacInArpTable, OnlyCompleteEntriesOfThatAddress) {
    struct Case {
        const char* address;
        bool found;
        std::array<uint8_t, 6> mac;
    } cases[] = {
        {"10.77.1.5", true, {0x36, 0x35, 0, 0, 0, 5}},
        {"10.77.1.50", true, {0x36, 0x36, 0, 0, 0, 0x32}},           // not confused with .5
        {"10.77.1.9", false, {}},                                    // still resolving
        {"10.77.1.77", true, {0x02, 0xab, 0xcd, 0xef, 0x01, 0x23}},  // permanent entry
        {"10.77.1.6", false, {}},
    };
    for (const auto& c : cases) {
        // The buffer is reset for each case so a MAC left by an earlier row cannot pass.
        std::array<uint8_t, 6> mac{};
        EXPECT_EQ(c.found, platform::FindMacInArpTable(kArpTable, Net(c.address), mac.data())) << c.address;
        if (c.found) {
            EXPECT_EQ(c.mac, mac) << c.address;
        }
    }
}

// Empty input fails, and so does a row whose MAC stops after three bytes and lacks the later
// columns.
TEST(FindMacInArpTable, IgnoresTheHeaderAndMalformedRows) {
    std::array<uint8_t, 6> mac{};
    EXPECT_FALSE(platform::FindMacInArpTable("", Net("10.77.1.5"), mac.data()));
    EXPECT_FALSE(platform::FindMacInArpTable(
        "IP address HW type Flags HW address Mask Device\n10.77.1.5 0x1 0x2 36:35:00\n", Net("10.77.1.5"), mac.data()));
}

// Only the first two bytes decide, and in order: 36:35 passes, while 36:36 and the swapped 35:36
// do not.
TEST(IsLoggerMac, PrefixIs3635) {
    const uint8_t logger[6] = {0x36, 0x35, 0x12, 0x34, 0x56, 0x78};
    const uint8_t other[6] = {0x36, 0x36, 0x12, 0x34, 0x56, 0x78};
    const uint8_t swapped[6] = {0x35, 0x36, 0, 0, 0, 0};
    EXPECT_TRUE(IsLoggerMac(logger));
    EXPECT_FALSE(IsLoggerMac(other));
    EXPECT_FALSE(IsLoggerMac(swapped));
}

TEST(IcmpChecksum, MatchesTheInternetChecksum) {
    // Echo request, id 0x1234, sequence 1, no data: ~(0x0800 + 0x1234 + 0x0001).
    const uint8_t echo[8] = {8, 0, 0, 0, 0x12, 0x34, 0x00, 0x01};
    // 0x0800 + 0x1234 + 0x0001 is 0x1A35, whose ones' complement is 0xE5CA.
    EXPECT_EQ(0xE5CA, platform::IcmpChecksum(echo, sizeof echo));
    // A message with its checksum filled in sums to zero; odd lengths pad with 0.
    uint8_t odd[9] = {8, 0, 0, 0, 0xAB, 0xCD, 0, 7, 0x45};
    uint16_t sum = platform::IcmpChecksum(odd, sizeof odd);
    // The result goes into the checksum field high byte first; stored that way, recomputing over
    // the whole message gives zero.
    odd[2] = static_cast<uint8_t>(sum >> 8);
    odd[3] = static_cast<uint8_t>(sum);
    EXPECT_EQ(0, platform::IcmpChecksum(odd, sizeof odd));
}

}  // namespace
}  // namespace kelvora
