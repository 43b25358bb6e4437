#pragma once
// The widest texts each of the logger's values can take: the galleries of
// both windows read them and check that every control shows them whole.
#include "sim/LoggerSimulator.h"
#include "sim/handlers_protocol.h"
#include "sim/handlers_remote.h"

namespace kelvora::test {

inline void WidestValues(sim::LoggerSimulator& sim) {
    sim.WithState<sim::CoreState>([](sim::CoreState& s) {
        s.serial = "HV24012345678901";  // all sixteen characters
        s.firmware = "V12.345.678-20240131";
        s.ip = {255, 255, 255, 255};
        s.subnetMask = {255, 255, 255, 255};
        s.gateway = {255, 255, 255, 254};
        s.dns = {255, 255, 255, 253};
        s.realTime = {65535,       65535,       65535,       65535,       65535,     65535,
                      -2147483647, -2147483647, -2147483647, -2147483647, 2147483647};
        s.capacityW = 4294967295u;
        s.ctRatio = 4294967295u;
        s.powerLimitW = -2147483647;
        s.inverters = {{"HVI2301A00000001", 1}, {"HVI2301A00000002", 0}};
        return 0;
    });
    sim.WithState<sim::ProtocolState>([](sim::ProtocolState& s) {
        s.values.fill(65535);
        return 0;
    });
    sim.WithState<sim::RemoteState>([](sim::RemoteState& s) {
        s.activePower = 65535;
        s.activePowerPercentX10 = -1100;
        s.powerFactor = -0.99f;
        s.reactivePower = -32767.5f;
        return 0;
    });
}

}  // namespace kelvora::test
