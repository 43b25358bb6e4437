#include "platform/icmp.h"

#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace kelvora::platform {
namespace {

constexpr size_t kIcmpHeader = 8;
constexpr size_t kMaxPacket = 1500;
// Linux's ICMP_FILTER socket option of raw ICMP sockets (its header clashes with netinet's).
constexpr int kIcmpFilterOption = 1;

// Raw sockets see every echo reply that reaches the host, so each handle
// needs its own identifier. Ping sockets get theirs from the kernel.
uint16_t NextRawIdentifier() {
    static std::atomic<uint16_t> counter{static_cast<uint16_t>(getpid() * 31)};
    return counter.fetch_add(1);
}

long RemainingMs(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() < 0 ? 0 : static_cast<long>(left.count());
}

}  // namespace

uint16_t IcmpChecksum(const uint8_t* data, size_t size) {
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < size; i += 2) sum += static_cast<uint32_t>(data[i] << 8 | data[i + 1]);
    if (size & 1) sum += static_cast<uint32_t>(data[size - 1] << 8);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

IcmpSocket::~IcmpSocket() { Close(); }

bool IcmpSocket::IsOpen() const { return fd_ >= 0; }

int IcmpSocket::Open(IcmpSocketKind kind, int* error) {
    Close();
    int type = kind == IcmpSocketKind::Ping ? SOCK_DGRAM : SOCK_RAW;
    int fd = socket(AF_INET, type | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_ICMP);
    if (fd < 0) {
        if (error) *error = errno;
        return -1;
    }
    if (kind == IcmpSocketKind::Raw) {
        // Only echo replies reach this socket, not the host's other ICMP traffic.
        uint32_t filter = ~(1u << ICMP_ECHOREPLY);
        setsockopt(fd, SOL_RAW, kIcmpFilterOption, &filter, sizeof filter);
    }
    fd_ = fd;
    kind_ = kind;
    id_ = kind == IcmpSocketKind::Raw ? NextRawIdentifier() : 0;
    sequence_ = 0;
    return 0;
}

int IcmpSocket::Close() {
    if (fd_ < 0) return 0;
    int r = close(fd_);
    fd_ = -1;
    return r == 0 ? 0 : -1;
}

bool IcmpSocket::IsOurReply(const uint8_t* packet, size_t size, uint32_t from, uint32_t expected) const {
    if (from != expected) return false;
    const uint8_t* icmp = packet;
    if (kind_ == IcmpSocketKind::Raw) {
        // A raw socket hands over the IP header too.
        if (size < 20) return false;
        size_t headerLength = static_cast<size_t>(packet[0] & 0x0F) * 4;
        if (headerLength < 20 || size < headerLength + kIcmpHeader) return false;
        icmp += headerLength;
        size -= headerLength;
    }
    if (size < kIcmpHeader || icmp[0] != ICMP_ECHOREPLY || icmp[1] != 0) return false;
    // The kernel already matched a ping socket's identifier to its own.
    if (kind_ == IcmpSocketKind::Raw && static_cast<uint16_t>(icmp[4] << 8 | icmp[5]) != id_) return false;
    uint16_t sequence = static_cast<uint16_t>(icmp[6] << 8 | icmp[7]);
    // Any request of this handle counts: a late reply to an earlier attempt still answers.
    return sequence >= 1 && sequence <= sequence_;
}

int IcmpSocket::Echo(uint32_t networkAddress, const uint8_t* data, size_t size, int ttl, unsigned timeoutMs,
                     int* error) {
    int dummy = 0;
    if (!error) error = &dummy;
    if (fd_ < 0) {
        *error = EBADF;
        return 0;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    setsockopt(fd_, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);

    std::vector<uint8_t> request(kIcmpHeader + size, 0);
    ++sequence_;
    request[0] = ICMP_ECHO;
    request[4] = static_cast<uint8_t>(id_ >> 8);
    request[5] = static_cast<uint8_t>(id_);
    request[6] = static_cast<uint8_t>(sequence_ >> 8);
    request[7] = static_cast<uint8_t>(sequence_);
    if (size) memcpy(request.data() + kIcmpHeader, data, size);
    uint16_t sum = IcmpChecksum(request.data(), request.size());
    request[2] = static_cast<uint8_t>(sum >> 8);
    request[3] = static_cast<uint8_t>(sum);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = networkAddress;
    ssize_t sent;
    do {
        sent = sendto(fd_, request.data(), request.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                      reinterpret_cast<sockaddr*>(&to), sizeof to);
    } while (sent < 0 && errno == EINTR);
    int failure = sent < 0 ? errno : 0;

    // Even when this send failed, a reply to an earlier request may still come.
    uint8_t packet[kMaxPacket];
    for (;;) {
        long left = RemainingMs(deadline);
        pollfd p{fd_, POLLIN, 0};
        int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) {
            *error = errno;
            return 0;
        }
        if (ready == 0) {
            *error = failure ? failure : ETIMEDOUT;
            return 0;
        }
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        ssize_t n = recvfrom(fd_, packet, sizeof packet, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
            // An ICMP error for our request (host unreachable) lands here on a ping socket.
            failure = errno;
            if (RemainingMs(deadline) == 0) {
                *error = failure;
                return 0;
            }
            continue;
        }
        if (IsOurReply(packet, static_cast<size_t>(n), from.sin_addr.s_addr, networkAddress)) {
            *error = 0;
            return 1;
        }
        if (RemainingMs(deadline) == 0) {
            *error = failure ? failure : ETIMEDOUT;
            return 0;
        }
    }
}

}  // namespace kelvora::platform
