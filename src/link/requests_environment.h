#pragma once
#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "link/frame.h"
#include "link/function_codes.h"

namespace kelvora {

class TarnDataLog;

namespace environment {
// Wind speed, wind direction, ambient temperature, module temperature,
// irradiance, daily irradiation: the order of the rows, of the request's
// fields and of the live values.
constexpr int kSensors = 6;
// Sub-commands of 0x49.
constexpr uint8_t kSetConfig = 0x01;
constexpr uint8_t kReset = 0x02;
constexpr uint8_t kGetValues = 0x03;
// Addressing modes of the configuration.
constexpr uint8_t kOneAddressForAll = 1;
constexpr uint8_t kAddressPerSensor = 2;
// A field the logger is to ignore: a disabled sensor's address and RTU
// address, and every RTU field of the one-address mode.
constexpr uint16_t kUnused = 0xFFFF;
// The common RTU address the per-sensor mode sends (the low byte of kUnused).
constexpr uint8_t kNoCommonAddress = 0xFF;
// A live value the logger does not have.
constexpr uint16_t kNoValue = 0xFFFF;
// A resolution this close to zero counts as none.
constexpr double kZeroResolution = 0.0000001;
}  // namespace environment

// One sensor of the configuration request.
struct EnvironmentSensor {
    bool enabled = false;
    uint16_t registerAddress = environment::kUnused;
    float resolution = 0;  // 0: none, sent as FF FF FF FF
    uint16_t rtuAddress = environment::kUnused;
};

// The configuration request (0x49/1), before its little-endian layout.
struct EnvironmentConfig {
    uint8_t commonRtuAddress = environment::kNoCommonAddress;
    uint8_t mode = environment::kAddressPerSensor;
    uint16_t readFunctionCode = 0;
    uint16_t registerCount = 0;
    std::array<EnvironmentSensor, environment::kSensors> sensors{};
};

// The environment pages' shared data; reach it as
// session.Store<EnvironmentData>(). Both page variants read and write it.
struct EnvironmentData {
    // The selected entry of the pages' mode box: 0 one RTU address for all
    // sensors, 1 one RTU address per sensor.
    int EnvironmentMode = 0;
    // The live values of the last successful read, in row order; empty
    // where the logger had no value.
    std::array<std::string, environment::kSensors> environmentTexts;
    // The same values as numbers; NaN where the text is empty.
    std::array<double, environment::kSensors> environmentValues = [] {
        std::array<double, environment::kSensors> none;
        none.fill(std::numeric_limits<double>::quiet_NaN());
        return none;
    }();
};

// Frames of the pages' requests, whole (length through checksum).
Bytes BuildSetEnvironmentConfig(const EnvironmentConfig& config);
Bytes BuildResetEnvironmentConfig();
Bytes BuildGetEnvironmentData();

// The same requests sent on the session: 0 success, -1 failure.
int SetEnvironmentConfig(TarnDataLog& session, const EnvironmentConfig& config);
int ResetEnvironmentConfig(TarnDataLog& session);
int GetEnvironmentData(TarnDataLog& session);

}  // namespace kelvora
