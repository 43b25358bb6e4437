// The logger functions of the LAN page: addresses and DHCP, export functions
// (DRED, RCR, ARCB, high-voltage limit), capacity and ratios, port amounts,
// SCB parameters and protocol, OVGR and RPR relays.
#include <algorithm>
#include <array>
#include <optional>

#include "link/function_codes.h"
#include "sim/handler_table.h"

namespace kelvora::sim {

// What the LAN page's set requests change beyond the session's own state.
struct LanState {
    // Kept apart from exportMode because no mode byte reports hv on its own. SwitchExport merges
    // it back in each time.
    bool hvExportLimitOn = false;
    uint32_t ptRatio = 1;
    // A six-byte function 33 request overwrites these bytes one for one.
    std::array<uint8_t, 6> portAmounts{1, 3, 0, 0, 0, 0};  // used/amount of ports 1-3
    uint8_t scbCount = 4, scbBox = 2;
    // Set by function 130 on version 5 and by function 68 with value 1 or 2 on other versions.
    uint8_t protocol = 1;  // 1 inverter protocol, 2 Modbus
    uint8_t inverterType = 2;
    // Function 68 is also the power settings page's active power; the last
    // value is kept for both.
    std::optional<uint8_t> function68Value;
    // Both relay records are stored and answered as eight raw bytes; a set checks only bytes 0 and
    // 1.
    std::array<uint8_t, 8> ovgr{1, 0, 0, 10, 0, 0, 0, 0};
    std::array<uint8_t, 8> rpr{0, 2, 0, 20, 0, 0, 0, 0};
};

namespace {

// The export functions as the logger reports them in one mode byte.
struct ExportFlags {
    bool arcb = false, dred = false, rcr = false, hv = false, compensation = false;
    bool operator==(const ExportFlags&) const = default;
};

struct ExportModeRow {
    uint8_t mode;
    ExportFlags flags;
};

// Only these ten mode bytes exist, so a flag combination not listed here has no mode byte.
constexpr ExportModeRow kExportModes[] = {
    {0, {}},
    {1, {.arcb = true}},
    {2, {.dred = true}},
    {3, {.arcb = true, .dred = true}},
    {4, {.dred = true, .hv = true}},
    {8, {.rcr = true}},
    {9, {.arcb = true, .rcr = true}},
    {10, {.dred = true, .rcr = true}},
    {11, {.arcb = true, .dred = true, .hv = true}},
    {16, {.compensation = true}},
};

// A mode byte not in the table reads as every function off.
ExportFlags FlagsOfMode(uint8_t mode) {
    for (const auto& row : kExportModes)
        if (row.mode == mode) return row.flags;
    return {};
}

// Combinations the mode byte cannot express lose their other functions one by
// one, so the function just switched is always the one reported.
uint8_t ModeOfFlags(ExportFlags flags, bool ExportFlags::*keep) {
    using Flag = bool ExportFlags::*;
    // For example, mode 3 (ARCB, DRED) with RCR switched on gives ARCB+DRED+RCR, which has no row.
    // Compensation and hv are already off, RCR is skipped as the kept flag, ARCB is cleared, and
    // DRED+RCR then matches mode 10.
    const Flag dropOrder[] = {&ExportFlags::compensation, &ExportFlags::hv, &ExportFlags::rcr, &ExportFlags::arcb,
                              &ExportFlags::dred};
    // Each pass first tries the current flags, then clears one more flag unless it is the kept
    // one.
    for (Flag drop : dropOrder) {
        for (const auto& row : kExportModes)
            if (row.flags == flags) return row.mode;
        if (drop != keep) flags.*drop = false;
    }
    // After the last drop only the kept flag can remain. If no row has it alone, as with hv, the
    // result is 0.
    for (const auto& row : kExportModes)
        if (row.flags == flags) return row.mode;
    return 0;
}

void SwitchExport(HandlerContext& ctx, bool ExportFlags::*which, bool on) {
    CoreState& core = ctx.Core();
    ExportFlags flags = FlagsOfMode(core.exportMode);
    // The mode byte may have lost hv while the switch stays on. Merging the switch back in lets hv
    // survive when another function is switched.
    flags.hv = flags.hv || ctx.State<LanState>().hvExportLimitOn;
    flags.*which = on;
    // Only the hv switch is remembered outside the mode byte. For example, hv on from mode 0
    // matches no row, so mode 0 stays while hvExportLimitOn becomes true.
    if (which == &ExportFlags::hv) ctx.State<LanState>().hvExportLimitOn = on;
    core.exportMode = ModeOfFlags(flags, which);
    const ExportFlags reported = FlagsOfMode(core.exportMode);
    // DRED and the ARCB switch follow the mode actually reported, so a function dropped above
    // reads as off in the capacity and switch answers.
    core.dredOn = reported.dred;
    core.switches[1] = reported.arcb ? 1 : 2;
}

std::optional<bool> OnOff(HandlerContext& ctx) {
    // 1 means on and 2 means off. An empty or longer payload, or any other byte, gives no value,
    // and the caller then refuses.
    if (ctx.Payload().size() != 1) return std::nullopt;
    switch (ctx.Payload()[0]) {
        case 1:
            return true;
        case 2:
            return false;
        default:
            return std::nullopt;
    }
}

void Handle(HandlerContext& ctx, bool ExportFlags::*which) {
    const auto on = OnOff(ctx);
    if (!on) return ctx.ReplyNak();
    SwitchExport(ctx, which, *on);
    ctx.ReplyAck();
}

void SetDred(HandlerContext& ctx) { Handle(ctx, &ExportFlags::dred); }
void SetRcr(HandlerContext& ctx) { Handle(ctx, &ExportFlags::rcr); }
void SetArcb(HandlerContext& ctx) { Handle(ctx, &ExportFlags::arcb); }

// The high-voltage switch closes with 0, not 2.
void SetHvExportLimit(HandlerContext& ctx) {
    // Here 1 means on and 0 means off; 2 and above are refused, unlike OnOff.
    if (ctx.Payload().size() != 1 || ctx.Payload()[0] > 1) return ctx.ReplyNak();
    SwitchExport(ctx, &ExportFlags::hv, ctx.Payload()[0] == 1);
    ctx.ReplyAck();
}

void AnswerHvExportLimit(HandlerContext& ctx) {
    ctx.ReplyPayload(Bytes{static_cast<uint8_t>(ctx.State<LanState>().hvExportLimitOn ? 1 : 0)});
}

void SetLanAddresses(HandlerContext& ctx) {
    const Bytes& p = ctx.Payload();
    // Exactly 16 bytes are required, four per address, copied into ip, subnet mask, gateway and
    // DNS in that order.
    if (p.size() != 16) return ctx.ReplyNak();
    CoreState& core = ctx.Core();
    const std::array targets{&core.ip, &core.subnetMask, &core.gateway, &core.dns};
    for (size_t i = 0; i < targets.size(); ++i)
        std::copy_n(p.begin() + static_cast<long>(4 * i), 4, targets[i]->begin());
    ctx.ReplyAck();
}

void SetDhcp(HandlerContext& ctx) {
    const auto on = OnOff(ctx);
    if (!on) return ctx.ReplyNak();
    // DHCP is switches[0], stored as 1 on and 2 off.
    ctx.Core().switches[0] = *on ? 1 : 2;
    ctx.ReplyAck();
}

void SetCapacityAndPowerLimit(HandlerContext& ctx) {
    // The nine bytes are capacity (4), signed power limit (4) and inverter type (1). The type must
    // be 1 or 2, and a refusal changes nothing.
    if (ctx.Payload().size() != 9) return ctx.ReplyNak();
    PayloadReader in(ctx.Payload());
    const uint32_t capacity = in.U32();
    const int32_t limit = in.I32();
    const uint8_t type = in.U8();
    if (!in.ok() || (type != 1 && type != 2)) return ctx.ReplyNak();
    ctx.Core().capacityW = capacity;
    ctx.Core().powerLimitW = limit;
    ctx.State<LanState>().inverterType = type;
    ctx.ReplyAck();
}

void SetCtRatio(HandlerContext& ctx) {
    // Any length other than four is refused, and the ratio is stored without a range check.
    if (ctx.Payload().size() != 4) return ctx.ReplyNak();
    ctx.Core().ctRatio = PayloadReader(ctx.Payload()).U32();
    ctx.ReplyAck();
}

void SetPtRatio(HandlerContext& ctx) {
    if (ctx.Payload().size() != 4) return ctx.ReplyNak();
    ctx.State<LanState>().ptRatio = PayloadReader(ctx.Payload()).U32();
    ctx.ReplyAck();
}

void AnswerPtRatio(HandlerContext& ctx) { ctx.ReplyPayload(PayloadWriter().U32(ctx.State<LanState>().ptRatio).Take()); }

void SetScbParameters(HandlerContext& ctx) {
    const Bytes& p = ctx.Payload();
    // Bytes 0 and 2 must be 0x01, as AnswerScbConfig sends them; bytes 1 and 3 are the count and
    // the box.
    if (p.size() != 4 || p[0] != 0x01 || p[2] != 0x01) return ctx.ReplyNak();
    ctx.State<LanState>().scbCount = p[1];
    ctx.State<LanState>().scbBox = p[3];
    ctx.ReplyAck();
}

// Function 33 carries the six port amounts, or on loggers other than
// version 5 the four-byte SCB parameters.
void SetPortAmountsOrScb(HandlerContext& ctx) {
    const Bytes& p = ctx.Payload();
    // On version 5 a four-byte payload falls through to the length check and is refused, because
    // only six-byte port amounts are taken there.
    if (p.size() == 4 && ctx.Version() != 5) return SetScbParameters(ctx);
    if (p.size() != 6) return ctx.ReplyNak();
    std::copy(p.begin(), p.end(), ctx.State<LanState>().portAmounts.begin());
    ctx.ReplyAck();
}

void AnswerScbConfig(HandlerContext& ctx) {
    const LanState& s = ctx.State<LanState>();
    ctx.ReplyPayload(Bytes{0x01, s.scbCount, 0x01, s.scbBox});
}

// A protocol change makes the logger restart its link: it answers, then drops
// the connection and accepts a new one.
void SetProtocolV5(HandlerContext& ctx) {
    const Bytes& p = ctx.Payload();
    if (p.size() != 1 || (p[0] != 1 && p[0] != 2)) return ctx.ReplyNak();
    ctx.State<LanState>().protocol = p[0];
    ctx.ReplyAck();
    // The ACK still goes out, and the connection closes after it so the client must connect again.
    ctx.CloseAfterReply();
}

void AnswerProtocolV5(HandlerContext& ctx) { ctx.ReplyPayload(Bytes{ctx.State<LanState>().protocol}); }

void SetFunction68(HandlerContext& ctx) {
    if (ctx.Payload().size() != 1) return ctx.ReplyNak();
    const uint8_t value = ctx.Payload()[0];
    ctx.State<LanState>().function68Value = value;
    // Version 5 changes its protocol with 130; there 68 is only the active power.
    if (ctx.Version() != 5 && (value == 1 || value == 2)) ctx.State<LanState>().protocol = value;
    ctx.ReplyAck();
}

void SetRelay(HandlerContext& ctx, std::array<uint8_t, 8>& record) {
    const Bytes& p = ctx.Payload();
    // The payload must be eight bytes, with byte 0 at most 1 and byte 1 at most 2; the rest is
    // stored unchecked.
    if (p.size() != 8 || p[0] > 1 || p[1] > 2) return ctx.ReplyNak();
    std::copy(p.begin(), p.end(), record.begin());
    ctx.ReplyAck();
}

void AnswerRelay(HandlerContext& ctx, const std::array<uint8_t, 8>& record) {
    // The request must carry exactly one byte, whose value is not looked at.
    if (ctx.Payload().size() != 1) return ctx.ReplyNak();
    ctx.ReplyPayload(Bytes(record.begin(), record.end()));
}

}  // namespace

void RegisterLanHandlers(HandlerTable& table) {
    // The SCB set and the protocol get and set below answer on version 5 only.
    const auto v5 = VersionSet::Only({5});
    table.Add(fn::kSetLanAddresses, SetLanAddresses);
    table.Add(fn::kSetDhcpMode, SetDhcp);
    table.Add(fn::kSetCtRatio, SetCtRatio);
    // Registered for every version; the handler itself splits SCB parameters from port amounts by
    // version and payload length.
    table.Add(fn::kSetPortDeviceCounts, SetPortAmountsOrScb);
    table.Add(fn::kGetScbConfig, AnswerScbConfig);
    table.Add(fn::kSetScbConfigV5, SetScbParameters, v5);
    table.Add(fn::kSetRcrMode, SetRcr);
    table.Add(fn::kSetDredMode, SetDred);
    table.Add(fn::kSetArcbMode, SetArcb);
    table.Add(fn::kSetCapacityAndPowerLimit, SetCapacityAndPowerLimit);
    table.Add(fn::kSetActivePower, SetFunction68);
    table.Add(fn::kSetScbProtocolV5, SetProtocolV5, v5);
    table.Add(fn::kGetScbProtocolV5, AnswerProtocolV5, v5);
    table.Add(fn::kSetHvExportLimit, SetHvExportLimit);
    table.Add(fn::kGetHvExportLimit, AnswerHvExportLimit);
    table.Add(fn::kSetPtRatio, SetPtRatio);
    table.Add(fn::kGetPtRatio, AnswerPtRatio);
    // The lambdas look up LanState on each call, so they always work on the model's current relay
    // record.
    table.Add(fn::kSetOvgrConfig, [](HandlerContext& ctx) { SetRelay(ctx, ctx.State<LanState>().ovgr); });
    table.Add(fn::kGetOvgrConfig, [](HandlerContext& ctx) { AnswerRelay(ctx, ctx.State<LanState>().ovgr); });
    table.Add(fn::kSetRprConfig, [](HandlerContext& ctx) { SetRelay(ctx, ctx.State<LanState>().rpr); });
    table.Add(fn::kGetRprConfig, [](HandlerContext& ctx) { AnswerRelay(ctx, ctx.State<LanState>().rpr); });
}

}  // namespace kelvora::sim
