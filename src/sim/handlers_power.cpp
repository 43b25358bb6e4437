// The logger functions of the power settings page: power-factor output, CT
// and compensation target, compensation switch, grid power-factor feedback,
// UK safety and CLS reset, meter wiring, export-control communication
// timeout. Function 0x44 (active power) is answered by the LAN page's
// handler, which shares the code with its protocol set.
#include <cstring>

#include "link/function_codes.h"
#include "sim/handler_table.h"

namespace kelvora::sim {

// What the power settings page's set requests change.
struct PowerState {
    uint8_t pfOutputCode = 100;       // 0x45, last code set
    uint32_t ctRatio = 200;           // 0x46
    uint8_t powerFactorCode = 95;     // 0x46: 80-100, or 1-20 for negative factors
    int16_t feedbackHundredths = 98;  // 0x48, the measured grid power factor
    uint32_t ukCapacityKw = 10;       // 0xBC / 0xBE
    float ukLimitCurrent = 16.0f;
    uint8_t ukEnvironment = 1;  // 1 low-voltage, 2 high-voltage
    int clsResets = 0;          // 0xBD
    uint8_t wiring = 1;         // 0xBF / 0xC0
    uint8_t timeoutEnable = 0;  // 0xC1 / 0xC2
    uint16_t timeoutSeconds = 60;
};

namespace {

constexpr uint8_t kCompensationMode = 16;  // export mode byte of function 0x34

bool ValidPowerFactorCode(uint8_t code) { return (code >= 1 && code <= 20) || (code >= 80 && code <= 100); }

void SetPfOutput(HandlerContext& ctx) {
    const Bytes& p = ctx.Payload();
    if (p.size() != 1 || !ValidPowerFactorCode(p[0])) return ctx.ReplyNak();
    ctx.State<PowerState>().pfOutputCode = p[0];
    ctx.ReplyAck();
}

// Sub-command 1 sets CT and factor, 2 reads them back after an echo byte.
void CtAndPowerFactor(HandlerContext& ctx) {
    PowerState& s = ctx.State<PowerState>();
    PayloadReader in(ctx.Payload());
    const uint8_t sub = in.U8();
    if (sub == 2 && in.ok() && in.remaining() == 0) {
        return ctx.ReplyPayload(PayloadWriter().U8(2).U32(s.ctRatio).U8(s.powerFactorCode).Take());
    }
    const uint32_t ct = in.U32();
    const uint8_t code = in.U8();
    if (sub != 1 || !in.ok() || in.remaining() != 0 || ct < 1 || ct > 65535 || !ValidPowerFactorCode(code))
        return ctx.ReplyNak();
    s.ctRatio = ct;
    s.powerFactorCode = code;
    ctx.ReplyAck();
}

// Compensation is reported alone in the export mode byte, so the logger
// refuses it while another export function is on.
void SetCompensation(HandlerContext& ctx) {
    const Bytes& p = ctx.Payload();
    if (p.size() != 1 || (p[0] != 1 && p[0] != 2)) return ctx.ReplyNak();
    CoreState& core = ctx.Core();
    if (p[0] == 1) {
        if (core.exportMode != 0 && core.exportMode != kCompensationMode) return ctx.ReplyNak();
        core.exportMode = kCompensationMode;
    } else if (core.exportMode == kCompensationMode) {
        core.exportMode = 0;
    }
    ctx.ReplyAck();
}

void AnswerFeedback(HandlerContext& ctx) {
    const auto raw = static_cast<uint16_t>(ctx.State<PowerState>().feedbackHundredths);
    ctx.ReplyPayload(PayloadWriter().U16(raw).Take());
}

// The request carries the limit current least significant byte first.
void SetUkSafety(HandlerContext& ctx) {
    PayloadReader in(ctx.Payload());
    const uint32_t capacity = in.U32();
    uint32_t bits = 0;
    for (int shift = 0; shift < 32; shift += 8) bits |= static_cast<uint32_t>(in.U8()) << shift;
    const uint8_t constant = in.U8();
    const uint8_t environment = in.U8();
    if (!in.ok() || in.remaining() != 0 || constant != 0x03 || (environment != 1 && environment != 2))
        return ctx.ReplyNak();
    PowerState& s = ctx.State<PowerState>();
    s.ukCapacityKw = capacity;
    std::memcpy(&s.ukLimitCurrent, &bits, sizeof bits);
    s.ukEnvironment = environment;
    ctx.ReplyAck();
}

// ...and the answer carries it most significant byte first.
void AnswerUkSafety(HandlerContext& ctx) {
    const PowerState& s = ctx.State<PowerState>();
    uint32_t bits;
    std::memcpy(&bits, &s.ukLimitCurrent, sizeof bits);
    ctx.ReplyPayload(PayloadWriter().U32(s.ukCapacityKw).U32(bits).U8(0x03).U8(s.ukEnvironment).Take());
}

void ResetCls(HandlerContext& ctx) {
    ++ctx.State<PowerState>().clsResets;
    ctx.ReplyAck();
}

void SetWiring(HandlerContext& ctx) {
    const Bytes& p = ctx.Payload();
    if (p.size() != 1 || p[0] > 2) return ctx.ReplyNak();
    ctx.State<PowerState>().wiring = p[0];
    ctx.ReplyAck();
}

void AnswerWiring(HandlerContext& ctx) { ctx.ReplyPayload(Bytes{ctx.State<PowerState>().wiring}); }

void SetTimeout(HandlerContext& ctx) {
    PayloadReader in(ctx.Payload());
    const uint8_t sub = in.U8();
    const uint8_t reserved = in.U8();
    const uint8_t enable = in.U8();
    const uint16_t seconds = in.U16();
    if (!in.ok() || in.remaining() != 0 || sub != 1 || reserved != 0 || enable > 1) return ctx.ReplyNak();
    PowerState& s = ctx.State<PowerState>();
    s.timeoutEnable = enable;
    s.timeoutSeconds = seconds;
    ctx.ReplyAck();
}

void AnswerTimeout(HandlerContext& ctx) {
    const PowerState& s = ctx.State<PowerState>();
    ctx.ReplyPayload(PayloadWriter().U8(1).U8(s.timeoutEnable).U16(s.timeoutSeconds).Take());
}

}  // namespace

void RegisterPowerHandlers(HandlerTable& table) {
    table.Add(fn::kSetPowerFactorOutput, SetPfOutput);
    table.Add(fn::kCtAndPowerFactor, CtAndPowerFactor);
    table.Add(fn::kSetPowerCompensation, SetCompensation);
    table.Add(fn::kGetPowerFactorFeedback, AnswerFeedback);
    table.Add(fn::kSetUkSafety, SetUkSafety);
    table.Add(fn::kResetCls, ResetCls);
    table.Add(fn::kGetUkSafety, AnswerUkSafety);
    table.Add(fn::kSetMeterWiring, SetWiring);
    table.Add(fn::kGetMeterWiring, AnswerWiring);
    table.Add(fn::kSetCommTimeout, SetTimeout);
    table.Add(fn::kGetCommTimeout, AnswerTimeout);
}

}  // namespace kelvora::sim
