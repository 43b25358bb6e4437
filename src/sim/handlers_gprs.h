#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvora::sim {

// The mobile modem of a version-2 logger: the signal level it reports moves
// through `signalLevels`, one step per check (54); level 21 is reported as 41. The APN settings (53)
// land in CoreState, where the start-up read (15) finds them.
struct GprsState {
    std::vector<uint8_t> signalLevels{18, 23, 21, 25, 12, 4, 0, 31};
    size_t nextLevel = 0;
    int apnWrites = 0;
};

}  // namespace kelvora::sim
