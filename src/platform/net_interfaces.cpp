/*
 * Finds the calling thread's IPv4 addresses and which interface carries the default route. The
 * route table comes from the thread's own /proc net directory, and the best default route there
 * picks an interface name. getifaddrs then gives one NetInterface per IPv4 address, marked when
 * its name matches that interface. ListLinkNames lists every link through if_nameindex, whether or
 * not it has an address.
 */
#include "platform/net_interfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace kelvora::platform {

std::string ThreadNetFile(const char* name) {
    std::string threadPath = std::string("/proc/thread-self/net/") + name;
    // Checks that the per-thread table can be read; when it cannot, the process-wide /proc/net
    // table is used instead.
    if (access(threadPath.c_str(), R_OK) == 0) return threadPath;
    return std::string("/proc/net/") + name;  // kernels before 3.17
}

std::string DefaultRouteInterface(const std::string& routeTable) {
    std::istringstream in(routeTable);
    std::string line;
    std::getline(in, line);  // column headers
    std::string best;
    // Read only once best is set, because the first usable route is taken without comparing
    // metrics.
    long bestMetric = 0;
    while (std::getline(in, line)) {
        char iface[64] = {};
        unsigned long destination = 0, gateway = 0, mask = 0;
        unsigned flags = 0;
        long refCount = 0, use = 0, metric = 0;
        // Iface Destination Gateway Flags RefCnt Use Metric Mask ...
        int fields = sscanf(line.c_str(), "%63s %lx %lx %x %ld %ld %ld %lx", iface, &destination, &gateway, &flags,
                            &refCount, &use, &metric, &mask);
        // Lines that do not fill all eight fields are skipped, such as a blank trailing line.
        if (fields != 8) continue;
        constexpr unsigned kRouteUp = 0x1;
        if (destination != 0 || mask != 0 || !(flags & kRouteUp)) continue;
        // Strict less-than: with metrics 100 then 600, the interface of the first stays; on a tie
        // the earlier line wins.
        if (best.empty() || metric < bestMetric) {
            best = iface;
            bestMetric = metric;
        }
    }
    return best;
}

std::string FormatIpv4(uint32_t hostOrder) {
    char text[16];
    snprintf(text, sizeof text, "%u.%u.%u.%u", (hostOrder >> 24) & 0xFF, (hostOrder >> 16) & 0xFF,
             (hostOrder >> 8) & 0xFF, hostOrder & 0xFF);
    return text;
}

std::vector<NetInterface> ListNetInterfaces() {
    std::string routeText;
    {
        // An unreadable route file leaves routeText empty, so no interface is marked as the
        // default route.
        std::ifstream routes(ThreadNetFile("route"));
        std::stringstream buffer;
        buffer << routes.rdbuf();
        routeText = buffer.str();
    }
    std::string defaultInterface = DefaultRouteInterface(routeText);

    std::vector<NetInterface> result;
    ifaddrs* list = nullptr;
    // When getifaddrs fails, an empty list is returned.
    if (getifaddrs(&list) != 0) return result;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        // Entries with no address, a non-IPv4 address or no name are skipped.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !a->ifa_name) continue;
        NetInterface n;
        n.name = a->ifa_name;
        n.up = (a->ifa_flags & IFF_UP) != 0;
        n.loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
        n.address = ntohl(reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr);
        // The emptiness check keeps an interface from matching when no default route was found.
        n.defaultRoute = !defaultInterface.empty() && n.name == defaultInterface;
        result.push_back(n);
    }
    freeifaddrs(list);
    return result;
}

std::vector<std::string> ListLinkNames() {
    std::vector<std::string> names;
    struct if_nameindex* list = if_nameindex();
    if (!list) return names;
    // The array ends with an entry whose index is 0.
    for (struct if_nameindex* i = list; i->if_index != 0 && i->if_name; ++i) names.emplace_back(i->if_name);
    if_freenameindex(list);
    return names;
}

}  // namespace kelvora::platform
