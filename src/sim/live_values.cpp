/*
 * Makes the model's fixed readings drift with a clock: each quantity follows its own sine from
 * LiveWave and moves by a fixed fraction of that wave around the value the model holds. The
 * callers pass the base values and a time in milliseconds. Nothing is kept between calls, so the
 * same base and time always give the same readings.
 */
#include "sim/live_values.h"

#include <algorithm>
#include <cmath>

namespace kelvora::sim {

double LiveWave(int64_t ms, int index) {
    const double seconds = static_cast<double>(ms) / 1000.0;
    // The period grows by 17 s per step of `index % 7`, so the indices 0 to 6 take 60 to 162 s;
    // index 7 repeats index 0's period but keeps its own phase.
    const double period = 60.0 + 17.0 * (index % 7);
    return std::sin(2 * M_PI * seconds / period + 0.7 * index);
}

namespace {
// Readings keep their unit steps: whole raw units.
int32_t Around(int32_t base, double fraction, int64_t ms, int index) {
    // Rounds to whole raw units: a base of 2300 with fraction 0.01 stays within 2277 to 2323.
    return static_cast<int32_t>(std::lround(base * (1.0 + fraction * LiveWave(ms, index))));
}
}  // namespace

std::array<int32_t, 11> LiveRealTime(const std::array<int32_t, 11>& base, int64_t ms) {
    std::array<int32_t, 11> out{};
    // Voltages move by 1 %, currents and powers by 10 %.
    for (int i = 0; i < 11; ++i) out[i] = Around(base[i], i < 3 ? 0.01 : 0.10, ms, i);
    return out;
}

std::array<float, MeterState::kQuantities> LiveMeterValues(const MeterState& base, int64_t ms) {
    MeterState moved = base;
    for (int phase = 0; phase < 3; ++phase) {
        moved.voltage[phase] = static_cast<float>(base.voltage[phase] * (1.0 + 0.01 * LiveWave(ms, 20 + phase)));
        moved.current[phase] = static_cast<float>(base.current[phase] * (1.0 + 0.15 * LiveWave(ms, 23 + phase)));
        // The power factor only falls below its base: `(1 + wave) / 2` lies in [0, 1], so the drop
        // is between 0 and 0.03.
        const double pf = base.powerFactor[phase] - 0.03 * (1.0 + LiveWave(ms, 26 + phase)) / 2;
        moved.powerFactor[phase] = static_cast<float>(pf);
    }
    return moved.Values();
}

std::array<uint16_t, EnvironmentState::kSensors> LiveEnvironment(
    const std::array<uint16_t, EnvironmentState::kSensors>& base, int64_t ms) {
    std::array<uint16_t, EnvironmentState::kSensors> out = base;
    constexpr double kFractions[EnvironmentState::kSensors] = {0.4, 0.05, 0.05, 0.1, 0.2, 0.01};
    for (int k = 0; k < EnvironmentState::kSensors; ++k) {
        // A sensor the model holds as having no value stays that way.
        if (base[k] == EnvironmentState::kNoValue) continue;
        if (EnvironmentState::IsSigned(k) && static_cast<int16_t>(base[k]) < 0) {
            // A temperature below zero moves about its signed value, and
            // stays below zero; -1 would read as "no value", so it steps over it.
            const double raw = static_cast<int16_t>(base[k]);
            // The wave acts on the signed value, so -50 with fraction 0.4 moves between -70 and
            // -30.
            long v = std::lround(raw * (1.0 + kFractions[k] * LiveWave(ms, 40 + k)));
            v = std::clamp<long>(v, -32768, -2);
            out[k] = static_cast<uint16_t>(static_cast<int16_t>(v));
            continue;
        }
        const long v = std::lround(base[k] * (1.0 + kFractions[k] * LiveWave(ms, 40 + k)));
        // Floored at 0 and capped at 0xFFFE, so a positive reading never turns into 0xFFFF, the
        // bit pattern of -1.
        out[k] = static_cast<uint16_t>(std::clamp<long>(v, 0, 0xFFFE));
    }
    return out;
}

}  // namespace kelvora::sim
