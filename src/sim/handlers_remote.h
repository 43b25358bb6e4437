#pragma once
#include <cstdint>

namespace kelvora::sim {

// The plant's set points as the remote control commands (176) leave them
// and the read (177) reports them.
struct RemoteState {
    uint8_t subArraySwitch = 1;          // type 45, object 0x6003
    uint16_t activePower = 0;            // type 49, object 0x6201, kW
    float activePowerPercentX10 = 1000;  // type 50, object 0x6202
    float powerFactor = 100;             // type 50, object 0x6203
    float reactivePower = 0;             // type 50, object 0x6204, kvar
    int commands = 0;
};

}  // namespace kelvora::sim
