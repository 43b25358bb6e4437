/*
 * Lists the IPv4 addresses of the network adapters, and their names, through the IP Helper API.
 * Adapters returns a byte buffer that callers walk as a linked list; the adapter and address
 * pointers point into that buffer, so it must outlive the walk. ListNetInterfaces emits one entry
 * per IPv4 unicast address and marks the adapter of the lowest-metric default route.
 */
#include "platform/net_interfaces.h"

#include <iphlpapi.h>
#include <windows.h>
#include <winsock2.h>

#include <cstdio>
#include <vector>

#include "platform/win32/wide.h"

namespace kelvora::platform {
namespace {

std::vector<uint8_t> Adapters() {
    const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    // Starts at 16 KiB; on ERROR_BUFFER_OVERFLOW GetAdaptersAddresses writes the needed size into
    // size, so the next attempt allocates that much. Four attempts allow for the list growing
    // between calls; any other error, or four overflows, gives an empty buffer.
    ULONG size = 16 * 1024;
    for (int attempt = 0; attempt < 4; ++attempt) {
        std::vector<uint8_t> buffer(size);
        const ULONG rc = GetAdaptersAddresses(AF_INET, flags, nullptr,
                                              reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
        if (rc == NO_ERROR) return buffer;
        if (rc != ERROR_BUFFER_OVERFLOW) break;
    }
    return {};
}

std::string NameOf(const IP_ADAPTER_ADDRESSES& adapter) {
    if (adapter.FriendlyName && *adapter.FriendlyName)
        return win32::Narrow(adapter.FriendlyName, wcslen(adapter.FriendlyName));
    return adapter.AdapterName ? adapter.AdapterName : std::string();
}

// The interface index of the IPv4 default route with the lowest metric; 0 when none.
DWORD DefaultRouteIndex() {
    ULONG size = 0;
    if (GetIpForwardTable(nullptr, &size, FALSE) != ERROR_INSUFFICIENT_BUFFER || size == 0) return 0;
    std::vector<uint8_t> buffer(size);
    auto* table = reinterpret_cast<MIB_IPFORWARDTABLE*>(buffer.data());
    if (GetIpForwardTable(table, &size, FALSE) != NO_ERROR) return 0;
    DWORD best = 0;
    DWORD bestMetric = 0;
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_IPFORWARDROW& row = table->table[i];
        if (row.dwForwardDest != 0 || row.dwForwardMask != 0) continue;
        if (best == 0 || row.dwForwardMetric1 < bestMetric) {
            best = row.dwForwardIfIndex;
            bestMetric = row.dwForwardMetric1;
        }
    }
    return best;
}

}  // namespace

std::string FormatIpv4(uint32_t hostOrder) {
    char text[16];
    snprintf(text, sizeof text, "%u.%u.%u.%u", (hostOrder >> 24) & 0xFF, (hostOrder >> 16) & 0xFF,
             (hostOrder >> 8) & 0xFF, hostOrder & 0xFF);
    return text;
}

std::vector<NetInterface> ListNetInterfaces() {
    std::vector<NetInterface> result;
    std::vector<uint8_t> buffer = Adapters();
    if (buffer.empty()) return result;
    const DWORD defaultIndex = DefaultRouteIndex();
    for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); a; a = a->Next) {
        for (IP_ADAPTER_UNICAST_ADDRESS* u = a->FirstUnicastAddress; u; u = u->Next) {
            if (!u->Address.lpSockaddr || u->Address.lpSockaddr->sa_family != AF_INET) continue;
            NetInterface n;
            n.name = NameOf(*a);
            n.up = a->OperStatus == IfOperStatusUp;
            n.loopback = a->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
            // ntohl turns the address into the host order FormatIpv4 expects.
            n.address = ntohl(reinterpret_cast<const sockaddr_in*>(u->Address.lpSockaddr)->sin_addr.s_addr);
            // defaultIndex 0 means no default route was found, so no entry is marked.
            n.defaultRoute = defaultIndex != 0 && a->IfIndex == defaultIndex;
            result.push_back(n);
        }
    }
    return result;
}

std::vector<std::string> ListLinkNames() {
    std::vector<std::string> names;
    std::vector<uint8_t> buffer = Adapters();
    if (buffer.empty()) return names;
    // One name per adapter, whether or not it has an address.
    for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); a; a = a->Next) names.push_back(NameOf(*a));
    return names;
}

}  // namespace kelvora::platform
