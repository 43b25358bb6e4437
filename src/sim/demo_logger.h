#pragma once
#include <cstdint>
#include <functional>

#include "sim/LoggerSimulator.h"

namespace kelvora::sim {

// Milliseconds of the steady clock: the clock of a simulated plant whose
// readings move while a window watches them.
int64_t SteadyClockMs();

// The logger both windows start for --demo: a serial number of a model recent
// enough for DRED and RCR (so every export function can be switched), a few
// inverters with one reported twice (so Get shows the merging and both
// counts), and readings that move with `clockMs`.
void FillDemoLogger(LoggerSimulator& logger, std::function<int64_t()> clockMs = SteadyClockMs);

}  // namespace kelvora::sim
