#pragma once
#include <cstdint>
#include <vector>

#include "platform/icmp.h"

namespace kelvora::platform {

// Echo requests to many addresses at once, for a sweep that gathers every
// host rather than the first: one request to each address goes out together,
// the ones not yet answered are asked again every resendMs, and the replies
// are gathered until waitMs after the first send.
struct EchoBurstTiming {
    unsigned resendMs = 250;
    unsigned waitMs = 1000;
    int attempts = 3;  // requests per address at most
};

// The addresses (network order) that answered, in the order of `addresses`.
// 0 done; -1 when no echo socket of that kind opens (*error the errno, or
// GetLastError on Windows): the caller falls back to the neighbour table.
int EchoBurst(const std::vector<uint32_t>& addresses, IcmpSocketKind kind, const EchoBurstTiming& timing,
              std::vector<uint32_t>* answered, int* error);

}  // namespace kelvora::platform
