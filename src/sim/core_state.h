#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvora::sim {

struct SimInverter {
    std::string serial;  // up to 16 characters
    uint8_t status = 1;  // 0 offline
};

// What the session's own queries read and its own set requests change
// (handlers_core.cpp). Later pages that switch these values (DHCP, ARCB,
// export modes...) change them here, so a read returns what was set.
struct CoreState {
    int version = 0;
    std::string serial = "HV12345678901234";
    std::string firmware = "V1.00.20";
    std::vector<SimInverter> inverters = {{"HVI2301A00000001", 1}, {"HVI2301A00000002", 1}, {"HVI2301A00000003", 0}};

    // Function 31, dotted order.
    std::array<uint8_t, 4> ip{192, 168, 1, 200};
    std::array<uint8_t, 4> subnetMask{255, 255, 255, 0};
    std::array<uint8_t, 4> gateway{192, 168, 1, 1};
    std::array<uint8_t, 4> dns{192, 168, 1, 8};

    // Function 15.
    std::string apn = "cmnet";
    std::string apnUser = "harvo";
    std::string apnPassword = "pv2023";

    // Function 24: DHCP, ARCB and two further switches; 1 on, 2 off.
    std::array<uint8_t, 4> switches{2, 2, 2, 2};
    // Function 8.
    bool powerInKw = true;
    // Function 30, four bytes big-endian.
    uint32_t scaledCounter = 1000;
    // Function 11: V1-V3 (0.1 V), I1-I3 (0.01 A), P1-P3 (W), meter power (W),
    // inverters power (W). Load = inverters - meter = P1 + P2 + P3.
    std::array<int32_t, 11> realTime{2301, 2298, 2305, 1250, 1240, 1262, 2875, 2850, 2910, 1200, 9835};
    // Function 67.
    bool dredOn = false;
    uint32_t capacityW = 30000;
    uint32_t ctRatio = 100;
    int32_t powerLimitW = 27000;
    // Function 52: the export function mode byte.
    uint8_t exportMode = 0;

    // Set requests: clock (5 / 104), start-up request (23), restart (153).
    std::optional<std::array<uint8_t, 7>> clock;
    int clockSets = 0;
    int startupRequests = 0;
    uint8_t startupPayload = 0;
    int restarts = 0;
};

}  // namespace kelvora::sim
