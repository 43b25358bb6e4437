/*
 * Sets up the demo logger: a serial number, six inverters, and live readings driven by `clockMs`.
 * SteadyClockMs counts from the steady clock's unspecified epoch, so only differences between its
 * values carry meaning.
 */
#include "sim/demo_logger.h"

#include <chrono>
#include <utility>

namespace kelvora::sim {

int64_t SteadyClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void FillDemoLogger(LoggerSimulator& logger, std::function<int64_t()> clockMs) {
    logger.SetSerial("2406HV0000001234");
    // The third serial is listed twice, first offline (status 0) and then online (status 1).
    logger.SetInverters({{"HVI2301A00000001", 1},
                         {"HVI2301A00000002", 1},
                         {"HVI2301A00000003", 0},
                         {"HVI2301A00000004", 1},
                         {"HVI2301A00000003", 1},
                         {"HVI2301A00000005", 0}});
    logger.SetLiveClock(std::move(clockMs));
}

}  // namespace kelvora::sim
