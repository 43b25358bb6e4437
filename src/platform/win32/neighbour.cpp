#include "platform/neighbour.h"

#include <iphlpapi.h>
#include <windows.h>
#include <winsock2.h>

#include <cerrno>
#include <vector>

#include "platform/socket.h"

namespace kelvora::platform {
namespace {

constexpr uint16_t kDiscardPort = 9;

// The system's table, for a resolved entry (dynamic or static) of the address.
bool FindInNetTable(uint32_t networkAddress, uint8_t mac[6]) {
    ULONG size = 0;
    if (GetIpNetTable(nullptr, &size, FALSE) != ERROR_INSUFFICIENT_BUFFER || size == 0) return false;
    std::vector<uint8_t> buffer(size);
    auto* table = reinterpret_cast<MIB_IPNETTABLE*>(buffer.data());
    if (GetIpNetTable(table, &size, FALSE) != NO_ERROR) return false;
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_IPNETROW& row = table->table[i];
        const bool resolved = row.dwType == MIB_IPNET_TYPE_DYNAMIC || row.dwType == MIB_IPNET_TYPE_STATIC;
        if (row.dwAddr != networkAddress || !resolved || row.dwPhysAddrLen != 6) continue;
        for (int k = 0; k < 6; ++k) mac[k] = row.bPhysAddr[k];
        return true;
    }
    return false;
}

}  // namespace

int LookupNeighbourMac(uint32_t networkAddress, uint8_t mac[6], int* error) {
    int dummy = 0;
    if (!error) error = &dummy;
    ULONG address[2] = {0, 0};
    ULONG length = sizeof address;
    // SendARP asks the network itself when the table has no entry yet.
    const DWORD rc = SendARP(static_cast<IPAddr>(networkAddress), 0, address, &length);
    if (rc == NO_ERROR && length == 6) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(address);
        for (int k = 0; k < 6; ++k) mac[k] = bytes[k];
        return 0;
    }
    // Where SendARP cannot ask (or is not offered), an entry the system
    // learnt otherwise still answers.
    if (FindInNetTable(networkAddress, mac)) return 0;
    const bool unanswered = rc == ERROR_BAD_NET_NAME || rc == ERROR_GEN_FAILURE || rc == ERROR_NOT_FOUND ||
                            rc == ERROR_NOT_SUPPORTED || rc == NO_ERROR;
    *error = unanswered ? ENXIO : static_cast<int>(rc);
    return -1;
}

int NudgeNeighbour(uint32_t networkAddress, int* error) {
    int dummy = 0;
    if (!error) error = &dummy;
    // Opening a TCP socket starts Winsock; the datagram goes through a socket of its own.
    const int starter = TcpSocket();
    if (starter < 0) {
        *error = LastSocketError();
        return -1;
    }
    CloseSocket(starter);
    SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) {
        *error = WSAGetLastError();
        return -1;
    }
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(kDiscardPort);
    to.sin_addr.s_addr = networkAddress;
    const char payload = 0;
    const int sent = sendto(s, &payload, 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    const int sendError = sent == SOCKET_ERROR ? WSAGetLastError() : 0;
    closesocket(s);
    if (sendError && sendError != WSAEWOULDBLOCK) {
        *error = sendError;
        return -1;
    }
    return 0;
}

}  // namespace kelvora::platform
