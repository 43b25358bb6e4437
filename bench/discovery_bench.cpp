// Full /24 sweeps with the real timing, in a network of the benchmark's own
// (see tests/discovery/sweep_net.h): run as root under unshare --net.
//   unshare --net sh -c 'ip link set lo up; build/bench/discovery_bench'
#include <benchmark/benchmark.h>

#include "../tests/discovery/sweep_net.h"
#include "fleet/sweep.h"
#include "link/Discovery.h"
#include "log/diag_log.h"

namespace {

using kelvora::Discovery;
using kelvora::test::SweepNet;
using kelvora::test::SweepPeer;

// expectedHost: the logger's host number, 0 when there is none.
void Sweep(benchmark::State& state, const std::vector<SweepPeer>& peers, int expectedHost) {
    std::string problem = SweepNet::IsolationProblem();
    if (!problem.empty()) {
        state.SkipWithError(problem.c_str());
        for (auto _ : state) {
        }
        return;
    }
    SweepNet net;
    problem = net.Build(78, 7, peers);
    if (!problem.empty()) {
        state.SkipWithError(problem.c_str());
        for (auto _ : state) {
        }
        return;
    }
    kelvora::diaglog::Redirect("/dev/null");
    std::string found, method;
    for (auto _ : state) {
        Discovery d;  // the real timing: 100 ms pause, 3 x 100 ms echo waits
        if (d.StartDiscovery() != kelvora::kSweepStarted) {
            state.SkipWithError("the sweep did not start");
            break;
        }
        d.WaitForSweep();
        found = d.FoundAddress();
        method = kelvora::DiscoveryMethodName(d.MethodInUse());
    }
    kelvora::diaglog::Redirect("");
    if (found != (expectedHost ? net.Address(expectedHost) : "")) state.SkipWithError("wrong result");
    state.SetLabel(method + (found.empty() ? ", nothing found" : ", found " + found));
}

void BM_SweepEmptySubnet(benchmark::State& state) { Sweep(state, {}, 0); }
void BM_SweepWithLogger(benchmark::State& state) { Sweep(state, {{200, "36:35:00:00:00:c8"}}, 200); }

// The fleet's sweep (kelvora-cli discover): every echo request at once, the
// answers gathered together, every logger collected; the same network.
void FleetSweep(benchmark::State& state, const std::vector<SweepPeer>& peers, size_t expected) {
    std::string problem = SweepNet::IsolationProblem();
    SweepNet net;
    if (problem.empty()) problem = net.Build(79, 7, peers);
    if (!problem.empty()) {
        state.SkipWithError(problem.c_str());
        for (auto _ : state) {
        }
        return;
    }
    kelvora::fleet::SweepResult result;
    for (auto _ : state) {
        std::string error;
        if (!kelvora::fleet::SweepForLoggers("", {}, &result, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    if (result.loggers.size() != expected) state.SkipWithError("wrong result");
    state.SetLabel(std::string(kelvora::DiscoveryMethodName(result.method)) + ", found " +
                   std::to_string(result.loggers.size()));
}

void BM_FleetSweepEmptySubnet(benchmark::State& state) { FleetSweep(state, {}, 0); }
void BM_FleetSweepWithLoggers(benchmark::State& state) {
    FleetSweep(state, {{5, "36:35:00:00:00:05"}, {9, "02:00:00:00:00:09"}, {200, "36:35:00:00:00:c8"}}, 2);
}

BENCHMARK(BM_SweepEmptySubnet)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SweepWithLogger)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FleetSweepEmptySubnet)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FleetSweepWithLoggers)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
