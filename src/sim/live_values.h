#pragma once
#include <array>
#include <cstdint>
#include <functional>

#include "sim/handlers_environment.h"
#include "sim/handlers_meter.h"

namespace kelvora::sim {

// A plant whose readings move: with a clock set, the real-time data (0x0B),
// the meter's values (0xBB/3) and the environment values (0x49/3) follow
// slow waves of that clock's time around the model's values. Without one
// (the default) every reading stays as the model holds it.
struct LiveState {
    std::function<int64_t()> clockMs;  // milliseconds, any origin
};

// A wave in [-1, 1] for quantity `index` at `ms`: periods of one to a few
// minutes, each quantity its own phase, so that a chart over minutes shows
// every series moving.
double LiveWave(int64_t ms, int index);

// The readings the model answers at `ms`, from the values it holds.
std::array<int32_t, 11> LiveRealTime(const std::array<int32_t, 11>& base, int64_t ms);
std::array<float, MeterState::kQuantities> LiveMeterValues(const MeterState& base, int64_t ms);
std::array<uint16_t, EnvironmentState::kSensors> LiveEnvironment(
    const std::array<uint16_t, EnvironmentState::kSensors>& base, int64_t ms);

}  // namespace kelvora::sim
