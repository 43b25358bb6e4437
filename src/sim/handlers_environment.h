#pragma once
#include <array>
#include <cstdint>

namespace kelvora::sim {

// The environment sensors behind the logger and their configuration
// (function 0x49). Sensors in order: wind speed, wind direction, ambient
// temperature, module temperature, irradiance, daily irradiation.
struct EnvironmentState {
    static constexpr int kSensors = 6;
    static constexpr uint16_t kNoValue = 0xFFFF;

    struct Sensor {
        bool enabled = false;
        uint16_t registerAddress = 0xFFFF;
        std::array<uint8_t, 4> resolution{0xFF, 0xFF, 0xFF, 0xFF};  // little-endian single, FF.. = none
        uint16_t rtuAddress = 0xFFFF;
        bool operator==(const Sensor&) const = default;
    };

    // The configuration as the last set left it; a reset clears it.
    bool configured = false;
    uint8_t commonRtuAddress = 0xFF;
    uint8_t mode = 0;  // 1 one RTU address for all, 2 one per sensor
    uint16_t readFunctionCode = 0;
    uint16_t registerCount = 0;
    std::array<Sensor, kSensors> sensors{};
    int sets = 0, resets = 0;

    // The live values, raw: 0.1 m/s, degrees, 0.1 °C, 0.1 °C, 0.1 W/m2,
    // 0.001 MJ/m2. The wind vane does not answer. The two temperatures are
    // signed 16-bit values (0xFFCE is -5.0 °C); 0xFFFF is no value for all.
    std::array<uint16_t, kSensors> raw{52, kNoValue, 265, 422, 8600, 12345};
    static constexpr bool IsSigned(int sensor) { return sensor == 2 || sensor == 3; }
};

}  // namespace kelvora::sim
