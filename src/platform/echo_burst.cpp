/*
 * Sends ICMP echo requests to a list of addresses over one non-blocking socket and records which
 * ones reply. EchoBurst opens a ping (datagram) or raw ICMP socket and then loops. Each round
 * sends to the addresses not yet answered, poll waits until the next round or the deadline, and
 * every queued datagram is drained and matched through Burst::ReplyFrom. Burst owns the socket, so
 * it is closed on every return path.
 */
#include "platform/echo_burst.h"

#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace kelvora::platform {
namespace {

constexpr size_t kIcmpHeader = 8;
constexpr size_t kEchoData = 32;
constexpr size_t kMaxPacket = 1500;
constexpr int kIcmpFilterOption = 1;  // ICMP_FILTER of raw ICMP sockets
// Room for a whole /24 of requests queued behind unresolved neighbours (the
// kernel caps it at wmem_max; a request that does not fit goes in the next round).
constexpr int kSendBuffer = 1 << 20;

uint16_t BurstIdentifier() {
    // Seeded from the process id so that concurrent processes start at different identifiers. Each
    // raw burst takes the next value, wrapping at 65536.
    static std::atomic<uint16_t> counter{static_cast<uint16_t>(getpid() * 17 + 0x4B00)};
    return counter.fetch_add(1);
}

struct Burst {
    int fd = -1;
    IcmpSocketKind kind = IcmpSocketKind::Ping;
    uint16_t id = 0;
    ~Burst() {
        if (fd >= 0) close(fd);
    }

    void Send(uint32_t address, uint16_t sequence) const {
        uint8_t request[kIcmpHeader + kEchoData] = {};
        // The request holds the type, code 0, the checksum, then the identifier and sequence high
        // byte first, then 32 payload bytes. The checksum is computed while its own two bytes are
        // still zero.
        request[0] = ICMP_ECHO;
        request[4] = static_cast<uint8_t>(id >> 8);
        request[5] = static_cast<uint8_t>(id);
        request[6] = static_cast<uint8_t>(sequence >> 8);
        request[7] = static_cast<uint8_t>(sequence);
        memset(request + kIcmpHeader, 0x45, kEchoData);
        const uint16_t sum = IcmpChecksum(request, sizeof request);
        request[2] = static_cast<uint8_t>(sum >> 8);
        request[3] = static_cast<uint8_t>(sum);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = address;
        // A request the kernel cannot take now is simply asked again next round.
        (void)sendto(fd, request, sizeof request, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to),
                     sizeof to);
    }

    // The sender of an echo reply of ours; 0 for anything else.
    uint32_t ReplyFrom(const uint8_t* packet, size_t size, uint32_t from) const {
        const uint8_t* icmp = packet;
        if (kind == IcmpSocketKind::Raw) {
            if (size < 20) return 0;
            // Raw sockets deliver the IP header too. Its length is the low nibble of the first
            // byte times 4, so 0x45 gives 20 bytes.
            const size_t header = static_cast<size_t>(packet[0] & 0x0F) * 4;
            if (header < 20 || size < header + kIcmpHeader) return 0;
            icmp += header;
            size -= header;
        }
        if (size < kIcmpHeader || icmp[0] != ICMP_ECHOREPLY || icmp[1] != 0) return 0;
        // Only raw sockets check the identifier, since a raw socket sees every echo reply that
        // reaches the host.
        if (kind == IcmpSocketKind::Raw && static_cast<uint16_t>(icmp[4] << 8 | icmp[5]) != id) return 0;
        return from;
    }
};

}  // namespace

int EchoBurst(const std::vector<uint32_t>& addresses, IcmpSocketKind kind, const EchoBurstTiming& timing,
              std::vector<uint32_t>* answered, int* error) {
    int dummy = 0;
    if (!error) error = &dummy;
    answered->clear();
    Burst b;
    b.kind = kind;
    b.fd = socket(AF_INET, (kind == IcmpSocketKind::Ping ? SOCK_DGRAM : SOCK_RAW) | SOCK_CLOEXEC | SOCK_NONBLOCK,
                  IPPROTO_ICMP);
    if (b.fd < 0) {
        *error = errno;
        return -1;
    }
    if (kind == IcmpSocketKind::Raw) {
        // A set bit in the filter drops that ICMP type, so only echo replies reach this socket.
        uint32_t filter = ~(1u << ICMP_ECHOREPLY);
        setsockopt(b.fd, SOL_RAW, kIcmpFilterOption, &filter, sizeof filter);
    }
    setsockopt(b.fd, SOL_SOCKET, SO_SNDBUF, &kSendBuffer, sizeof kSendBuffer);
    const int ttl = 128;
    setsockopt(b.fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);
    b.id = kind == IcmpSocketKind::Raw ? BurstIdentifier() : 0;

    std::vector<bool> replied(addresses.size(), false);
    size_t left = addresses.size();
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::milliseconds(timing.waitMs);
    auto nextRound = start;
    int round = 0;
    uint8_t packet[kMaxPacket];
    while (left > 0) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) break;
        // With the default timing, rounds go out at 0, 250 and 500 ms, each carrying its round
        // number as the sequence, and replies are gathered until 1000 ms.
        if (round < timing.attempts && now >= nextRound) {
            ++round;
            for (size_t i = 0; i < addresses.size(); ++i)
                if (!replied[i]) b.Send(addresses[i], static_cast<uint16_t>(round));
            nextRound = now + std::chrono::milliseconds(timing.resendMs);
        }
        const auto until = round < timing.attempts ? std::min(nextRound, end) : end;
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
        pollfd p{b.fd, POLLIN, 0};
        // The wait is at least 1 ms, so a remainder under a millisecond does not become a zero
        // time-out that spins.
        const int ready = poll(&p, 1, static_cast<int>(wait < 1 ? 1 : wait));
        if (ready <= 0) continue;
        // Drains every queued datagram before polling again.
        for (;;) {
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t n =
                recvfrom(b.fd, packet, sizeof packet, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length);
            if (n < 0) {
                // An ICMP error for one request (host unreachable) ends up here: it answers nothing.
                if (errno == EAGAIN || errno == EWOULDBLOCK) break;
                continue;
            }
            const uint32_t sender = b.ReplyFrom(packet, static_cast<size_t>(n), from.sin_addr.s_addr);
            // A sender that matches several entries marks each of them. A repeated reply finds
            // them already marked and does not lower left a second time.
            for (size_t i = 0; sender && i < addresses.size(); ++i)
                if (addresses[i] == sender && !replied[i]) {
                    replied[i] = true;
                    --left;
                }
        }
    }
    for (size_t i = 0; i < addresses.size(); ++i)
        if (replied[i]) answered->push_back(addresses[i]);
    *error = 0;
    // Returns 0 even when no address answered; the answered list is then empty.
    return 0;
}

}  // namespace kelvora::platform
