#pragma once
#include <cstdint>
#include <string>

namespace kelvora::platform {

// The kernel's IPv4 neighbour (ARP) table, readable without privileges. On
// Windows the IP Helper answers (SendARP, which resolves the neighbour
// itself, then the system's table).

// Looks up the link-layer address of a neighbour in the calling thread's
// network namespace. 0 found (mac filled); -1 with *error = ENXIO when the
// table holds no resolved entry for it, or the errno of an unreadable table.
int LookupNeighbourMac(uint32_t networkAddress, uint8_t mac[6], int* error);

#ifndef _WIN32
// The same over a text laid out as /proc/net/arp: only complete entries count.
bool FindMacInArpTable(const std::string& table, uint32_t networkAddress, uint8_t mac[6]);
#endif

// Sends one small UDP datagram to the discard port of the address without
// blocking, so that the kernel resolves the neighbour even where no ICMP
// socket may be opened. 0 sent (or queued), -1 with the errno in *error.
int NudgeNeighbour(uint32_t networkAddress, int* error);

}  // namespace kelvora::platform
