#include "link/requests_power.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "link/Decoders.h"
#include "link/TarnDataLog.h"
#include "link/power_math.h"

namespace kelvora {

using namespace power;

namespace {

__attribute__((format(printf, 1, 2))) std::string Format(const char* format, ...) {
    char text[64];  // "%f" of the largest float needs 47
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

uint8_t Byte(int v) { return static_cast<uint8_t>(v); }

// The payload must hold body[0 .. end-1] before the two checksum bytes, or
// a short answer would be read from its own checksum.
bool Holds(const BodyReader& body, size_t end) { return body.Length() >= end + 2; }

// 0x46: body[3] (the sub-command echo) is not read.
int DecodeCtAndPowerFactor(TarnDataLog& session, BodyReader& body) {
    if (!body.HasHeader(kFnCtAndPowerFactor) || !Holds(body, 9)) return -1;
    const uint32_t ct = body.U32(4);
    const uint8_t code = body.U8(8);
    if (!body.Ok()) return -1;
    session.Store<PowerData>().Update([&](PowerData& d) {
        d.ctText = Format("%u", ct);
        d.powerFactorText = Format("%.2f", PowerFactorFromCode(code));
    });
    return 0;
}

int DecodePowerFactorFeedback(TarnDataLog& session, BodyReader& body) {
    if (!body.HasHeader(kFnPfFeedback) || !Holds(body, 5)) return -1;
    const auto raw = static_cast<int16_t>(body.U16(3));
    if (!body.Ok()) return -1;
    session.Store<PowerData>().Update([&](PowerData& d) { d.feedbackText = Format("%.2f", raw / 100.0); });
    return 0;
}

// 0xBE carries the limit current most significant byte first, the reverse of
// the set request; body[11] is not read.
int DecodeUkSafety(TarnDataLog& session, BodyReader& body) {
    if (!Holds(body, 13)) return -1;
    const uint32_t capacity = body.U32(3);
    const uint32_t limitBits = body.U32(7);
    const uint8_t environment = body.U8(12);
    if (!body.Ok()) return -1;
    float limit;
    std::memcpy(&limit, &limitBits, sizeof limit);
    session.Store<PowerData>().Update([&](PowerData& d) {
        d.capacityText = Format("%u", capacity);
        d.limitCurrentText = Format("%f", static_cast<double>(limit));
        d.environment = environment;
    });
    return 0;
}

int DecodeMeterWiring(TarnDataLog& session, BodyReader& body) {
    if (!Holds(body, 4)) return -1;
    const uint8_t wiring = body.U8(3);
    if (!body.Ok()) return -1;
    session.Store<PowerData>().Update([&](PowerData& d) { d.wiring = wiring; });
    return 0;
}

// 0xC2: body[3] is not read.
int DecodeCommTimeout(TarnDataLog& session, BodyReader& body) {
    if (!Holds(body, 7)) return -1;
    const uint8_t enable = body.U8(4);
    const uint16_t seconds = body.U16(5);
    if (!body.Ok()) return -1;
    session.Store<PowerData>().Update([&](PowerData& d) {
        d.timeoutEnable = enable;
        d.timeoutText = Format("%u", static_cast<unsigned>(seconds));
    });
    return 0;
}

}  // namespace

Bytes BuildSetActivePower(int percent) { return BuildRequest(kFnActivePower, {Byte(percent)}); }

Bytes BuildSetPowerFactorOutput(int code) { return BuildRequest(kFnPfOutput, {Byte(code)}); }

Bytes BuildSetCtAndPowerFactor(uint32_t ct, int code) {
    Bytes payload{kCtSet};
    PutU32(payload, ct);
    payload.push_back(Byte(code));
    return BuildRequest(kFnCtAndPowerFactor, payload);
}

Bytes BuildGetCtAndPowerFactor() { return BuildRequest(kFnCtAndPowerFactor, {kCtGet}); }

Bytes BuildSetPowerCompensation(uint8_t mode) { return BuildRequest(kFnCompensation, {mode}); }

Bytes BuildGetPowerFactorFeedback() { return BuildRequest(kFnPfFeedback); }

Bytes BuildSetUkSafety(uint32_t capacityKw, float limitCurrent, uint8_t environment) {
    Bytes payload;
    PutU32(payload, capacityKw);
    uint32_t bits;
    std::memcpy(&bits, &limitCurrent, sizeof bits);
    for (int shift = 0; shift < 32; shift += 8) payload.push_back(static_cast<uint8_t>(bits >> shift));
    payload.push_back(0x03);
    payload.push_back(environment);
    return BuildRequest(kFnSetUkSafety, payload);
}

Bytes BuildResetCls() { return BuildRequest(kFnResetCls); }
Bytes BuildGetUkSafety() { return BuildRequest(kFnGetUkSafety); }
Bytes BuildSetMeterWiring(uint8_t mode) { return BuildRequest(kFnSetMeterWiring, {mode}); }
Bytes BuildGetMeterWiring() { return BuildRequest(kFnGetMeterWiring); }

Bytes BuildSetCommTimeout(uint16_t seconds, uint8_t enable) {
    Bytes payload{0x01, 0x00, enable};
    PutU16(payload, seconds);
    return BuildRequest(kFnSetCommTimeout, payload);
}

Bytes BuildGetCommTimeout() { return BuildRequest(kFnGetCommTimeout); }

int SetActivePower(TarnDataLog& s, int percent) { return s.SendCommand(BuildSetActivePower(percent)); }
int SetPowerFactorOutput(TarnDataLog& s, int code) { return s.SendCommand(BuildSetPowerFactorOutput(code)); }
int SetCtAndPowerFactor(TarnDataLog& s, uint32_t ct, int code) {
    return s.SendCommand(BuildSetCtAndPowerFactor(ct, code));
}
int GetCtAndPowerFactor(TarnDataLog& s) { return s.QueryCommand(BuildGetCtAndPowerFactor()); }
int SetPowerCompensation(TarnDataLog& s, uint8_t mode) { return s.SendCommand(BuildSetPowerCompensation(mode)); }
int GetPowerFactorFeedback(TarnDataLog& s) { return s.QueryCommand(BuildGetPowerFactorFeedback()); }
int SetUkSafety(TarnDataLog& s, uint32_t capacityKw, float limitCurrent, uint8_t environment) {
    return s.SendCommand(BuildSetUkSafety(capacityKw, limitCurrent, environment));
}
int ResetCls(TarnDataLog& s) { return s.SendCommand(BuildResetCls()); }
int GetUkSafety(TarnDataLog& s) { return s.QueryCommand(BuildGetUkSafety()); }
int SetMeterWiring(TarnDataLog& s, uint8_t mode) { return s.SendCommand(BuildSetMeterWiring(mode)); }
int GetMeterWiring(TarnDataLog& s) { return s.QueryCommand(BuildGetMeterWiring()); }
int SetCommTimeout(TarnDataLog& s, uint16_t seconds, uint8_t enable) {
    return s.SendCommand(BuildSetCommTimeout(seconds, enable));
}
int GetCommTimeout(TarnDataLog& s) { return s.QueryCommand(BuildGetCommTimeout()); }

// 0x44 has no decoder: it is a set request only (the LAN page's protocol
// set shares the code).
void RegisterPowerDecoders(DecoderTable& table) {
    table.Register(kFnCtAndPowerFactor, DecodeCtAndPowerFactor);
    table.Register(kFnPfFeedback, DecodePowerFactorFeedback);
    table.Register(kFnGetUkSafety, DecodeUkSafety);
    table.Register(kFnGetMeterWiring, DecodeMeterWiring);
    table.Register(kFnGetCommTimeout, DecodeCommTimeout);
}

}  // namespace kelvora
