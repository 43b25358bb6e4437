/*
 * Finds the loggers on one /24 network. SweepForLoggers lists the host addresses and gets those
 * that answer, by an ICMP echo burst or else by the neighbour table alone. It keeps only hosts
 * whose neighbour-table MAC address IsLoggerMac accepts. Addresses stay 32-bit values in network
 * byte order until Dotted and MacText turn results into text.
 */
#include "fleet/sweep.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/neighbour.h"
#include "platform/socket.h"

namespace kelvora::fleet {
namespace {

constexpr unsigned kNeighbourPollMs = 10;

std::string MacText(const uint8_t mac[6]) {
    char text[24];
    snprintf(text, sizeof text, "%.2x-%.2x-%.2x-%.2x-%.2x-%.2x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return text;
}

// Bytes are taken in memory order, which for a network-order address is the written order.
std::string Dotted(uint32_t networkOrder) {
    uint8_t b[4];
    memcpy(b, &networkOrder, sizeof b);
    char text[16];
    snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return text;
}

// Without an echo socket: one datagram to each address makes the kernel
// resolve them all, and the table is watched for as long as the echoes would
// have been waited for.
std::vector<uint32_t> ResolvedByNeighbour(const std::vector<uint32_t>& addresses, unsigned waitMs) {
    for (uint32_t a : addresses) {
        int error = 0;
        platform::NudgeNeighbour(a, &error);
    }
    std::vector<bool> resolved(addresses.size(), false);
    // The table is polled every kNeighbourPollMs until the wait has passed, at least once even for
    // a zero wait. An address counts as resolved once its MAC is found in any pass.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        for (size_t i = 0; i < addresses.size(); ++i) {
            uint8_t mac[6];
            int error = 0;
            if (!resolved[i] && platform::LookupNeighbourMac(addresses[i], mac, &error) == 0) resolved[i] = true;
        }
        if (std::chrono::steady_clock::now() >= end) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(kNeighbourPollMs));
    }
    std::vector<uint32_t> out;
    for (size_t i = 0; i < addresses.size(); ++i)
        if (resolved[i]) out.push_back(addresses[i]);
    return out;
}

}  // namespace

bool ParseNetwork(const std::string& text, std::string* prefix) {
    const std::string suffix = ".0/24";
    if (text.size() <= suffix.size() || text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string network = text.substr(0, text.size() - 3);
    uint32_t address = 0;
    if (!platform::ParseIpv4(network.c_str(), &address)) return false;
    *prefix = text.substr(0, text.size() - suffix.size());
    // Only the plain dotted form: no leading zeros or other spellings the parser may take.
    return Dotted(address) == network;
}

bool SweepForLoggers(const std::string& prefix, const SweepOptions& options, SweepResult* result, std::string& error) {
    *result = SweepResult{};
    const std::string own = FindLocalAddress();
    LocalAddress local;
    // With no prefix the PC's own network is swept. With a prefix, the PC's host number is left
    // out only when the PC is on that network.
    if (prefix.empty()) {
        if (own.empty() || !SplitLocalAddress(own, &local)) {
            error = "this computer has no IPv4 network to sweep (--network A.B.C.0/24 names one)";
            return false;
        }
        result->prefix = local.prefix;
        result->ownNumber = local.hostNumber;
    } else {
        result->prefix = prefix;
        if (!own.empty() && SplitLocalAddress(own, &local) && local.prefix == prefix)
            result->ownNumber = local.hostNumber;
    }
    std::vector<uint32_t> addresses;
    // The PC's own number is skipped; with ownNumber 0 no host is skipped.
    for (int n = 1; n <= kLastHostNumber; ++n) {
        if (n == result->ownNumber) continue;
        uint32_t a = 0;
        if (platform::ParseIpv4((result->prefix + "." + std::to_string(n)).c_str(), &a)) addresses.push_back(a);
    }

    // The window's order of methods: a ping socket, a raw socket, then the neighbour table alone.
    std::vector<uint32_t> answered;
    int socketError = 0;
    bool swept = false;
    // UdpNeighbour skips echoes, and RawSocket tries only the raw socket. Any other method tries a
    // ping socket, then a raw one, and the first EchoBurst returning 0 sets the reported method.
    if (options.method != DiscoveryMethod::UdpNeighbour) {
        for (auto kind : {platform::IcmpSocketKind::Ping, platform::IcmpSocketKind::Raw}) {
            if (options.method == DiscoveryMethod::RawSocket && kind == platform::IcmpSocketKind::Ping) continue;
            if (platform::EchoBurst(addresses, kind, options.timing, &answered, &socketError) == 0) {
                result->method =
                    kind == platform::IcmpSocketKind::Ping ? DiscoveryMethod::PingSocket : DiscoveryMethod::RawSocket;
                swept = true;
                break;
            }
        }
    }
    // When no echo socket worked, the neighbour table alone finds hosts within the same wait.
    if (!swept) {
        result->method = DiscoveryMethod::UdpNeighbour;
        answered = ResolvedByNeighbour(addresses, options.timing.waitMs);
    }
    // A host missing from the neighbour table, or whose MAC IsLoggerMac rejects, is dropped, so
    // only loggers reach the result.
    for (uint32_t a : answered) {
        uint8_t mac[6];
        int e = 0;
        if (platform::LookupNeighbourMac(a, mac, &e) != 0 || !IsLoggerMac(mac)) continue;
        result->loggers.push_back({Dotted(a), MacText(mac)});
    }
    return true;
}

}  // namespace kelvora::fleet
