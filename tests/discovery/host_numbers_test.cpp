#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "link/Discovery.h"

namespace kelvora {
namespace {

// The 16 workers draw from one counter: every number comes out once.
TEST(NextHostNumber, SharedByWorkersHandsOutEachNumberOnce) {
    Discovery discovery;
    std::mutex m;
    std::map<int, int> drawn;
    std::vector<std::thread> workers;
    for (int w = 0; w < SOCKET_NUMBER; ++w) {
        workers.emplace_back([&] {
            for (;;) {
                int n = discovery.NextHostNumber();
                std::lock_guard<std::mutex> g(m);
                ++drawn[n];
                if (n > kLastHostNumber) return;
            }
        });
    }
    for (auto& t : workers) t.join();
    // 1..255 plus one number past the end for each worker.
    ASSERT_EQ(static_cast<size_t>(kLastHostNumber + SOCKET_NUMBER), drawn.size());
    EXPECT_EQ(1, drawn.begin()->first);
    for (const auto& [n, count] : drawn) EXPECT_EQ(1, count) << n;
}

TEST(Discovery, IdleObjectHasNoSweepAndNothingFound) {
    Discovery discovery;
    EXPECT_FALSE(discovery.SweepRunning());
    EXPECT_EQ("", discovery.FoundAddress());
    EXPECT_EQ(0, discovery.ProbedCount());
    discovery.WaitForSweep();  // returns at once
    discovery.Stop();
    EXPECT_EQ(1, discovery.NextHostNumber());
}

}  // namespace
}  // namespace kelvora
