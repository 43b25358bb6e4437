#pragma once
#include <cstddef>
#include <cstdint>

namespace kelvora::platform {

// How an ICMP echo socket is opened. A ping socket needs no privilege where
// net.ipv4.ping_group_range holds one of the user's groups (it may refuse
// even root); a raw socket needs root or CAP_NET_RAW. On Windows both open
// the IP Helper's ICMP handle, which needs no privilege.
enum class IcmpSocketKind { Ping, Raw };

// One ICMP echo handle: opened per probe, closed when done.
class IcmpSocket {
public:
    IcmpSocket() = default;
    ~IcmpSocket();
    IcmpSocket(const IcmpSocket&) = delete;
    IcmpSocket& operator=(const IcmpSocket&) = delete;

    // 0 opened, -1 failed with the errno value (GetLastError on Windows) in *error.
    int Open(IcmpSocketKind kind, int* error);
    bool IsOpen() const;
    // 0 closed (or nothing to close), -1 failed.
    int Close();

    // Sends one echo request carrying `data` with the given TTL and waits up to
    // timeoutMs for a reply from that address to any request of this handle.
    // 1 reply; 0 none, with *error = the errno of a failed send or receive, or
    // ETIMEDOUT (on Windows the IcmpSendEcho error or reply status). The send never blocks: a request the kernel cannot
    // queue (a full send buffer behind an unresolved neighbour) counts as unanswered.
    int Echo(uint32_t networkAddress, const uint8_t* data, size_t size, int ttl, unsigned timeoutMs, int* error);

private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    bool IsOurReply(const uint8_t* packet, size_t size, uint32_t from, uint32_t expected) const;

    int fd_ = -1;
    IcmpSocketKind kind_ = IcmpSocketKind::Ping;
    uint16_t id_ = 0;
    uint16_t sequence_ = 0;
#endif
};

// The Internet checksum (RFC 1071) of an ICMP message.
uint16_t IcmpChecksum(const uint8_t* data, size_t size);

}  // namespace kelvora::platform
