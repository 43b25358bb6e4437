#pragma once
#include <string>
#include <vector>

#include "link/Discovery.h"
#include "platform/echo_burst.h"

// The sweep that finds every logger on a /24, for fleet work: the window's
// rule (an echo reply, then the neighbour table's MAC address beginning
// 36-35) without its pacing. All echo requests go out at once and the
// answers are gathered together, so the whole /24 takes about a second.
// The window's own scan (link/Discovery) stays as it is.
namespace kelvora::fleet {

struct SweepOptions {
    platform::EchoBurstTiming timing;
    DiscoveryMethod method = DiscoveryMethod::Auto;
};

struct FoundHost {
    std::string address;  // dotted
    std::string mac;      // "36-35-00-00-00-05"
};

struct SweepResult {
    std::string prefix;  // "192.168.1"
    int ownNumber = 0;   // the PC's host number on it, 0 when not on it
    DiscoveryMethod method = DiscoveryMethod::Auto;
    std::vector<FoundHost> loggers;  // in host number order
};

// "A.B.C.0/24" to its prefix "A.B.C"; false for anything else.
bool ParseNetwork(const std::string& text, std::string* prefix);

// Sweeps prefix.1-255 (the PC's own address left out). An empty prefix: the
// PC's own /24 (that of the interface with the default route); false with
// `error` when there is none.
bool SweepForLoggers(const std::string& prefix, const SweepOptions& options, SweepResult* result, std::string& error);

}  // namespace kelvora::fleet
