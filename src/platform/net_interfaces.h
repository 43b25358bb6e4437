#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kelvora::platform {

// One IPv4 address of a network interface, as the discovery sweep needs it.
struct NetInterface {
    std::string name;
    bool up = false;
    bool loopback = false;
    uint32_t address = 0;       // IPv4, host byte order; 0 when the interface has none
    bool defaultRoute = false;  // carries the (best) IPv4 default route
};

// The IPv4 addresses of the calling thread's network namespace, in the
// kernel's order; an interface with several addresses appears once per address.
std::vector<NetInterface> ListNetInterfaces();

// Names of every link of the calling thread's network namespace, with or
// without an address.
std::vector<std::string> ListLinkNames();

#ifndef _WIN32
// The interface of the IPv4 default route with the lowest metric in a text
// laid out as /proc/net/route; empty when there is none.
std::string DefaultRouteInterface(const std::string& routeTable);

// A file under /proc/<thread>/net: namespaces belong to threads, and the
// process-wide /proc/net shows the main thread's.
std::string ThreadNetFile(const char* name);
#endif

// "a.b.c.d" of an IPv4 address in host byte order.
std::string FormatIpv4(uint32_t hostOrder);

}  // namespace kelvora::platform
