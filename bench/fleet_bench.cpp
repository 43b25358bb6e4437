// A plant's snapshot against one logger's: 20 simulated loggers on loopback
// addresses of their own (127.0.0.11 ...), the real link timing.
//   unshare --net sh -c 'ip link set lo up; build/bench/fleet_bench'
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "cli/cli.h"
#include "sim/LoggerSimulator.h"

namespace {

using kelvora::sim::LoggerSimulator;
constexpr int kLoggers = 20;

// Starts every simulator, then writes plant.csv with one line per logger as address:port, serial
// and an empty name; the destructor stops them all and deletes the directory.
struct Plant {
    std::vector<std::unique_ptr<LoggerSimulator>> sims;
    std::string dir, file;
    std::string error;

    Plant() {
        // The process id in the name keeps two runs from sharing a directory.
        dir = std::filesystem::temp_directory_path() / ("fleet_bench." + std::to_string(getpid()));
        std::filesystem::create_directories(dir + "/out");
        std::string text = "address,serial,name\n";
        for (int i = 0; i < kLoggers; ++i) {
            auto sim = std::make_unique<LoggerSimulator>();
            const std::string serial = "2406HV00000001" + std::to_string(10 + i);
            sim->SetSerial(serial);
            const std::string address = "127.0.0." + std::to_string(11 + i);
            // A failed start only records the error, so the loop goes on and the file is still
            // written. Each benchmark checks `error` before it measures anything. The port written
            // to the file is read back from Port() after Start.
            if (sim->Start(0, address) != 0) error = "cannot listen on " + address;
            text += address + ":" + std::to_string(sim->Port()) + "," + serial + ",\n";
            sims.push_back(std::move(sim));
        }
        file = dir + "/plant.csv";
        std::ofstream(file) << text;
    }
    ~Plant() {
        for (auto& s : sims) s->Stop();
        std::filesystem::remove_all(dir);
    }
};

// Each iteration gets fresh output streams. Only the last failure's text is kept, and the skip
// comes after the loop, so a failing run is still timed to the end.
void Measure(benchmark::State& state, const std::vector<std::string>& args) {
    std::string failure;
    for (auto _ : state) {
        std::ostringstream out, err;
        if (kelvora::cli::Run(args, out, err) != 0) failure = err.str();
    }
    if (!failure.empty()) state.SkipWithError(failure.c_str());
}

void BM_SnapshotOneLogger(benchmark::State& state) {
    Plant p;
    if (!p.error.empty()) return state.SkipWithError(p.error.c_str());
    Measure(state, {"--logger", "127.0.0.11:" + std::to_string(p.sims[0]->Port()), "snapshot", p.dir + "/one.json"});
}

// --jobs as the argument; 0: the default.
void BM_SnapshotPlantOf20(benchmark::State& state) {
    Plant p;
    if (!p.error.empty()) return state.SkipWithError(p.error.c_str());
    std::vector<std::string> args{"--plant", p.file};
    // With the argument 0, no --jobs is passed, so the command line's default applies.
    if (state.range(0) > 0) args.insert(args.end(), {"--jobs", std::to_string(state.range(0))});
    args.insert(args.end(), {"snapshot", p.dir + "/out"});
    Measure(state, args);
}

BENCHMARK(BM_SnapshotOneLogger)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SnapshotPlantOf20)->Arg(0)->Arg(8)->Arg(20)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
