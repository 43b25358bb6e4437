#include "platform/icmp.h"

// winsock2.h before windows.h, then the IP Helper's ICMP declarations.
#include <icmpapi.h>
#include <iphlpapi.h>
#include <windows.h>
#include <winsock2.h>

#include <vector>

namespace kelvora::platform {

uint16_t IcmpChecksum(const uint8_t* data, size_t size) {
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < size; i += 2) sum += static_cast<uint32_t>(data[i] << 8 | data[i + 1]);
    if (size & 1) sum += static_cast<uint32_t>(data[size - 1] << 8);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

IcmpSocket::~IcmpSocket() { Close(); }

bool IcmpSocket::IsOpen() const { return handle_ != nullptr; }

// The IP Helper builds the echo packets and matches the replies itself; it
// needs no privilege, so both kinds open the same handle.
int IcmpSocket::Open(IcmpSocketKind, int* error) {
    Close();
    HANDLE h = IcmpCreateFile();
    if (h == INVALID_HANDLE_VALUE) {
        if (error) *error = static_cast<int>(GetLastError());
        return -1;
    }
    handle_ = h;
    return 0;
}

int IcmpSocket::Close() {
    if (!handle_) return 0;
    const BOOL closed = IcmpCloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
    return closed ? 0 : -1;
}

int IcmpSocket::Echo(uint32_t networkAddress, const uint8_t* data, size_t size, int ttl, unsigned timeoutMs,
                     int* error) {
    int dummy = 0;
    if (!error) error = &dummy;
    if (!handle_) {
        *error = static_cast<int>(ERROR_INVALID_HANDLE);
        return 0;
    }
    IP_OPTION_INFORMATION options{};
    options.Ttl = static_cast<UCHAR>(ttl);
    // Room for one reply with its data and an ICMP error's quoted header.
    std::vector<uint8_t> reply(sizeof(ICMP_ECHO_REPLY) + size + 8 + 64);
    std::vector<uint8_t> request(data, data + size);
    const DWORD replies = IcmpSendEcho(static_cast<HANDLE>(handle_), static_cast<IPAddr>(networkAddress),
                                       request.empty() ? nullptr : request.data(), static_cast<WORD>(request.size()),
                                       &options, reply.data(), static_cast<DWORD>(reply.size()), timeoutMs);
    if (replies == 0) {
        *error = static_cast<int>(GetLastError());
        return 0;
    }
    const auto* answer = reinterpret_cast<const ICMP_ECHO_REPLY*>(reply.data());
    if (answer->Status != IP_SUCCESS || answer->Address != networkAddress) {
        *error = answer->Status != IP_SUCCESS ? static_cast<int>(answer->Status) : static_cast<int>(IP_REQ_TIMED_OUT);
        return 0;
    }
    *error = 0;
    return 1;
}

}  // namespace kelvora::platform
