// The environment pages' requests: function 0x49 with the configuration
// (sub-command 1, little-endian fields), its reset (2) and the live values
// (3); the decoder of the values and its registration.
#include "link/requests_environment.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "link/Decoders.h"
#include "link/TarnDataLog.h"
#include "link/text_format.h"

namespace kelvora {

using namespace environment;

namespace {

// Payload offsets of the configuration (the frame's offsets less 5).
constexpr size_t kPayloadSize = 67;
constexpr size_t kCommonAddressAt = 1, kModeAt = 2, kFunctionAt = 3, kCountAt = 5;
constexpr size_t kSensorsAt = 7;      // enable, register address: 4 bytes per sensor
constexpr size_t kResolutionAt = 31;  // 4 bytes per sensor
constexpr size_t kRtuAt = 55;         // 2 bytes per sensor

void PutU16Le(Bytes& out, size_t at, uint16_t v) {
    out[at] = static_cast<uint8_t>(v & 0xFF);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void PutFloatLe(Bytes& out, size_t at, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (size_t b = 0; b < 4; ++b) out[at + b] = static_cast<uint8_t>(bits >> (8 * b));
}

// How each live value turns into its text, in row order: scaled, with this
// many decimals ("%.1f", "%.3f"); the wind direction is whole degrees ("%d").
// The two temperatures are signed, so that a frosty morning reads -5.0, not
// 6549.4; the other values are unsigned.
struct ValueFormat {
    double scale;
    int decimals;  // -1: the raw value as a whole number
    bool isSigned;
};
constexpr ValueFormat kValueFormats[kSensors] = {{0.1, 1, false}, {1, -1, false},  {0.1, 1, true},
                                                 {0.1, 1, true},  {0.1, 1, false}, {0.001, 3, false}};

std::string ValueText(int sensor, uint16_t raw) {
    // 0xFFFF is "no value" for every sensor, -0.1 °C included.
    if (raw == kNoValue) return {};
    const ValueFormat& f = kValueFormats[sensor];
    const int value = f.isSigned ? int{static_cast<int16_t>(raw)} : int{raw};
    if (f.decimals < 0) return FormatText("%d", value);
    return FormatText("%.*f", f.decimals, value * f.scale);
}

// The number ValueText shows: the raw value over ten to its decimals, NaN
// for no value.
double ValueNumber(int sensor, uint16_t raw) {
    if (raw == kNoValue) return std::numeric_limits<double>::quiet_NaN();
    const ValueFormat& f = kValueFormats[sensor];
    const int value = f.isSigned ? int{static_cast<int16_t>(raw)} : int{raw};
    return f.decimals < 0 ? value : value / std::pow(10.0, f.decimals);
}

// Six big-endian values from body[4]; the answer must carry 01 01 49
// somewhere.
int DecodeEnvironmentData(TarnDataLog& session, BodyReader& body) {
    if (!body.HasHeader(fn::kEnvironment) || !body.HasPayload(1 + 2 * kSensors)) return -1;
    std::array<std::string, kSensors> texts;
    std::array<double, kSensors> values{};
    for (int k = 0; k < kSensors; ++k) {
        const uint16_t raw = body.U16(4 + 2 * static_cast<size_t>(k));
        texts[k] = ValueText(k, raw);
        values[k] = ValueNumber(k, raw);
    }
    if (!body.Ok()) return -1;
    session.Store<EnvironmentData>().Update([&](EnvironmentData& d) {
        d.environmentTexts = texts;
        d.environmentValues = values;
    });
    return 0;
}

}  // namespace

Bytes BuildSetEnvironmentConfig(const EnvironmentConfig& config) {
    // Whatever is not written stays 0xFF: a zero resolution among them.
    Bytes payload(kPayloadSize, 0xFF);
    payload[0] = kSetConfig;
    payload[kCommonAddressAt] = config.commonRtuAddress;
    payload[kModeAt] = config.mode;
    PutU16Le(payload, kFunctionAt, config.readFunctionCode);
    PutU16Le(payload, kCountAt, config.registerCount);
    for (size_t k = 0; k < kSensors; ++k) {
        const EnvironmentSensor& s = config.sensors[k];
        PutU16Le(payload, kSensorsAt + 4 * k, s.enabled ? 1 : 0);
        PutU16Le(payload, kSensorsAt + 4 * k + 2, s.registerAddress);
        if (std::fabs(s.resolution) >= kZeroResolution) PutFloatLe(payload, kResolutionAt + 4 * k, s.resolution);
        PutU16Le(payload, kRtuAt + 2 * k, s.rtuAddress);
    }
    return BuildRequest(fn::kEnvironment, payload);
}

Bytes BuildResetEnvironmentConfig() { return BuildRequest(fn::kEnvironment, {kReset}); }
Bytes BuildGetEnvironmentData() { return BuildRequest(fn::kEnvironment, {kGetValues}); }

int SetEnvironmentConfig(TarnDataLog& s, const EnvironmentConfig& config) {
    return s.SendCommand(BuildSetEnvironmentConfig(config));
}
int ResetEnvironmentConfig(TarnDataLog& s) { return s.SendCommand(BuildResetEnvironmentConfig()); }
int GetEnvironmentData(TarnDataLog& s) { return s.QueryCommand(BuildGetEnvironmentData()); }

void RegisterEnvironmentDecoders(DecoderTable& table) { table.Register(fn::kEnvironment, DecodeEnvironmentData); }

}  // namespace kelvora
