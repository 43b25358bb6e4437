// Loading and comparing snapshots of many fields: the time per field should
// stay flat as the count grows (a file from a colleague may hold anything).
#include <benchmark/benchmark.h>

#include "record/snapshot.h"

namespace {

using kelvora::record::Json;

// A snapshot with one group of `fields` fields and `fields / 10` failed groups.
std::string SnapshotText(int fields) {
    Json s = Json::parse(R"({"format":1,"taken":"2026-12-13T08:30:00Z","program":"Kelvora",
        "logger":{"address":"127.0.0.1:1234","serial_number":"2406HV0000001234"},"complete":true,"groups":{}})");
    Json group = Json::object();
    auto& members = group.get_ref<Json::object_t&>();
    members.reserve(static_cast<size_t>(fields));
    for (int i = 0; i < fields; ++i) members.emplace_back("f" + std::to_string(i), Json{{"value", i}, {"unit", ""}});
    auto& groups = s["groups"].get_ref<Json::object_t&>();
    groups.reserve(static_cast<size_t>(fields / 10 + 1));
    groups.emplace_back("big", Json{{"ok", true}, {"fields", std::move(group)}});
    for (int i = 0; i < fields / 10; ++i)
        groups.emplace_back("g" + std::to_string(i), Json{{"ok", false}, {"error", "x"}});
    return s.dump();
}

void BM_ParseSnapshot(benchmark::State& state) {
    const std::string text = SnapshotText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::string error;
        benchmark::DoNotOptimize(kelvora::record::ParseSnapshot(text, error));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseSnapshot)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity(benchmark::oN);

void BM_CompareSnapshots(benchmark::State& state) {
    std::string error;
    const Json a = *kelvora::record::ParseSnapshot(SnapshotText(static_cast<int>(state.range(0))), error);
    const Json b = a;
    for (auto _ : state) benchmark::DoNotOptimize(kelvora::record::Compare(a, b, true));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CompareSnapshots)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
