#include "platform/echo_burst.h"

// The order matters: winsock2.h before windows.h.
// clang-format off
#include <winsock2.h>
#include <windows.h>
// clang-format on

#include <chrono>
#include <cstring>
#include <exception>
#include <thread>

namespace kelvora::platform {

// The IP Helper's echo waits for its reply, so every address gets a thread
// of its own: the requests still go out together and the wait is shared.
int EchoBurst(const std::vector<uint32_t>& addresses, IcmpSocketKind kind, const EchoBurstTiming& timing,
              std::vector<uint32_t>* answered, int* error) {
    int dummy = 0;
    if (!error) error = &dummy;
    answered->clear();
    {
        IcmpSocket probe;
        if (probe.Open(kind, error) != 0) return -1;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timing.waitMs);
    std::vector<char> replied(addresses.size(), 0);
    std::vector<std::thread> threads;
    threads.reserve(addresses.size());
    for (size_t i = 0; i < addresses.size(); ++i) {
        try {
            threads.emplace_back([&, i] {
                IcmpSocket icmp;
                int e = 0;
                if (icmp.Open(kind, &e) != 0) return;
                uint8_t data[32];
                memset(data, 0x45, sizeof data);
                for (int attempt = 0; attempt < timing.attempts; ++attempt) {
                    const auto left =
                        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
                    if (left.count() <= 0) break;
                    const unsigned wait =
                        attempt + 1 < timing.attempts && static_cast<unsigned>(left.count()) > timing.resendMs
                            ? timing.resendMs
                            : static_cast<unsigned>(left.count());
                    if (icmp.Echo(addresses[i], data, sizeof data, 128, wait, &e) == 1) {
                        replied[i] = 1;
                        break;
                    }
                }
            });
        } catch (const std::exception&) {
            break;  // out of threads: the addresses left are not asked
        }
    }
    for (auto& t : threads) t.join();
    for (size_t i = 0; i < addresses.size(); ++i)
        if (replied[i]) answered->push_back(addresses[i]);
    *error = 0;
    return 0;
}

}  // namespace kelvora::platform
