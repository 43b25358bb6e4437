// The power settings page's requests: frames, the session calls that send
// them, the decoders of their answers and the decoders' registration.
#include "link/requests_power.h"

#include <cstring>

#include "link/Decoders.h"
#include "link/TarnDataLog.h"
#include "link/text_format.h"

namespace kelvora {

using namespace power;

namespace {

// Keeps only the low 8 bits of the value, so 300 is sent as 44 and -1 as 255; callers must pass
// codes already in 0-255.
uint8_t Byte(int v) { return static_cast<uint8_t>(v); }

// A 0x46 code back to a factor: b/100 for b >= 50, (b-100)/100 below.
double PowerFactorFromCode(uint8_t code) { return code >= 50 ? code / 100.0 : (code - 100) / 100.0; }

// 0x46: body[3] (the sub-command echo) is not read.
int DecodeCtAndPowerFactor(TarnDataLog& session, BodyReader& body) {
    // The 6 payload bytes are the sub-command echo, the 4-byte ct at body[4..7] and the factor
    // code at body[8]. A code of 95 gives 0.95 and a code of 20 gives (20-100)/100 = -0.80.
    if (!body.HasHeader(fn::kCtAndPowerFactor) || !body.HasPayload(6)) return -1;
    const uint32_t ct = body.U32(4);
    const uint8_t code = body.U8(8);
    // Checked after every read, so a short body leaves PowerData untouched rather than half
    // updated.
    if (!body.Ok()) return -1;
    session.Store<PowerData>().Update([&](PowerData& d) {
        d.ct = ct;
        // powerFactor is set before the text, because the text formats the new value; the other
        // way round would show the previous answer.
        d.powerFactor = PowerFactorFromCode(code);
        d.ctText = FormatText("%u", ct);
        d.powerFactorText = FormatText("%.2f", d.powerFactor);
    });
    return 0;
}

int DecodePowerFactorFeedback(TarnDataLog& session, BodyReader& body) {
    if (!body.HasHeader(fn::kGetPowerFactorFeedback) || !body.HasPayload(2)) return -1;
    // The feedback is signed hundredths: 0xFFA6 reads as -90 and shows as "-0.90".
    const auto raw = static_cast<int16_t>(body.U16(3));
    if (!body.Ok()) return -1;
    session.Store<PowerData>().Update([&](PowerData& d) {
        d.feedback = raw / 100.0;
        d.feedbackText = FormatText("%.2f", d.feedback);
    });
    return 0;
}

// 0xBE carries the limit current most significant byte first, the reverse of
// the set request; body[11] is not read.
int DecodeUkSafety(TarnDataLog& session, BodyReader& body) {
    // This answer has no header check. Its 10 payload bytes are body[3..12]: capacity at 3, the
    // limit's bits at 7, body[11] skipped and environment at 12.
    if (!body.HasPayload(10)) return -1;
    const uint32_t capacity = body.U32(3);
    const uint32_t limitBits = body.U32(7);
    const uint8_t environment = body.U8(12);
    if (!body.Ok()) return -1;
    float limit;
    // memcpy moves the bits into the float without breaking aliasing rules.
    std::memcpy(&limit, &limitBits, sizeof limit);
    session.Store<PowerData>().Update([&](PowerData& d) {
        d.capacityKw = capacity;
        d.limitCurrent = static_cast<double>(limit);
        d.capacityText = FormatText("%u", capacity);
        d.limitCurrentText = FormatText("%f", d.limitCurrent);
        d.environment = environment;
    });
    return 0;
}

int DecodeMeterWiring(TarnDataLog& session, BodyReader& body) {
    // The wiring byte is stored as read, with no range check against the three known modes.
    if (!body.HasPayload(1)) return -1;
    const uint8_t wiring = body.U8(3);
    if (!body.Ok()) return -1;
    session.Store<PowerData>().Update([&](PowerData& d) { d.wiring = wiring; });
    return 0;
}

// 0xC2: body[3] is not read.
int DecodeCommTimeout(TarnDataLog& session, BodyReader& body) {
    // The 4 payload bytes are body[3..6]: the enable flag at body[4] and the seconds at
    // body[5..6].
    if (!body.HasPayload(4)) return -1;
    const uint8_t enable = body.U8(4);
    const uint16_t seconds = body.U16(5);
    if (!body.Ok()) return -1;
    session.Store<PowerData>().Update([&](PowerData& d) {
        d.timeoutEnable = enable;
        d.timeoutSeconds = seconds;
        // Cast because a uint16_t promotes to int, and %u needs an unsigned argument.
        d.timeoutText = FormatText("%u", static_cast<unsigned>(seconds));
    });
    return 0;
}

}  // namespace

Bytes BuildSetActivePower(int percent) { return BuildRequest(fn::kSetActivePower, {Byte(percent)}); }

Bytes BuildSetPowerFactorOutput(int code) { return BuildRequest(fn::kSetPowerFactorOutput, {Byte(code)}); }

Bytes BuildSetCtAndPowerFactor(uint32_t ct, int code) {
    // Sub-command 0x01, the ct as 4 bytes, then the code: the same 6-byte layout the get answer
    // echoes back.
    Bytes payload{kCtSet};
    PutU32(payload, ct);
    payload.push_back(Byte(code));
    return BuildRequest(fn::kCtAndPowerFactor, payload);
}

Bytes BuildGetCtAndPowerFactor() { return BuildRequest(fn::kCtAndPowerFactor, {kCtGet}); }

Bytes BuildSetPowerCompensation(uint8_t mode) { return BuildRequest(fn::kSetPowerCompensation, {mode}); }

Bytes BuildGetPowerFactorFeedback() { return BuildRequest(fn::kGetPowerFactorFeedback); }

// The 10-byte payload is capacity (4), limit (4), a fixed 0x03, then environment. The decoder
// reads the same positions and skips the 0x03 slot.
Bytes BuildSetUkSafety(uint32_t capacityKw, float limitCurrent, uint8_t environment) {
    Bytes payload;
    PutU32(payload, capacityKw);
    uint32_t bits;
    std::memcpy(&bits, &limitCurrent, sizeof bits);
    // Shifts of 0, 8, 16 and 24 put the low byte first, so 1.0f (bits 0x3F800000) goes out as 00
    // 00 80 3F.
    for (int shift = 0; shift < 32; shift += 8) payload.push_back(static_cast<uint8_t>(bits >> shift));
    payload.push_back(0x03);
    payload.push_back(environment);
    return BuildRequest(fn::kSetUkSafety, payload);
}

Bytes BuildResetCls() { return BuildRequest(fn::kResetCls); }
Bytes BuildGetUkSafety() { return BuildRequest(fn::kGetUkSafety); }
Bytes BuildSetMeterWiring(uint8_t mode) { return BuildRequest(fn::kSetMeterWiring, {mode}); }
Bytes BuildGetMeterWiring() { return BuildRequest(fn::kGetMeterWiring); }

Bytes BuildSetCommTimeout(uint16_t seconds, uint8_t enable) {
    // Payload 0x01 0x00, the enable byte, then seconds big-endian. For example, 300 s enabled
    // gives 01 00 01 01 2C.
    Bytes payload{0x01, 0x00, enable};
    PutU16(payload, seconds);
    return BuildRequest(fn::kSetCommTimeout, payload);
}

Bytes BuildGetCommTimeout() { return BuildRequest(fn::kGetCommTimeout); }

// The set calls go through SendCommand and change no store. The Get calls go through QueryCommand,
// whose answers reach the decoders registered below.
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
    // Only the five read codes get a decoder; each set request in this file registers none.
    table.Register(fn::kCtAndPowerFactor, DecodeCtAndPowerFactor);
    table.Register(fn::kGetPowerFactorFeedback, DecodePowerFactorFeedback);
    table.Register(fn::kGetUkSafety, DecodeUkSafety);
    table.Register(fn::kGetMeterWiring, DecodeMeterWiring);
    table.Register(fn::kGetCommTimeout, DecodeCommTimeout);
}

}  // namespace kelvora
