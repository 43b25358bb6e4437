// The logger functions the session itself uses: identification, version,
// firmware, inverter list, network, APN, switches, power unit, counters,
// real-time data, capacity, export state, clock, start-up and restart.
#include <algorithm>

#include "link/function_codes.h"
#include "sim/handler_table.h"
#include "sim/live_values.h"

namespace kelvora::sim {
namespace {

// Versions 0, 2 and 5 speak the original function codes; version 1 has its
// own identification, clock, firmware and inverter-list codes.
const std::vector<int> kOriginalCodeVersions = {0, 2, 5};

void AnswerIdentify(HandlerContext& ctx) {
    // The serial is written as a text field of kSerialSize bytes.
    ctx.ReplyPayload(PayloadWriter().Text(ctx.Core().serial, kSerialSize).Take());
}

void AnswerVersion(HandlerContext& ctx) { ctx.ReplyPayload(Bytes{static_cast<uint8_t>(ctx.Core().version)}); }

void AnswerFirmware(HandlerContext& ctx) {
    ctx.ReplyPayload(PayloadWriter().Text(ctx.Core().firmware, kFirmwareSize).Take());
}

void AnswerInverterList(HandlerContext& ctx) {
    const auto& inverters = ctx.Core().inverters;
    // The count is one byte and the body has its limit.
    const size_t room = (kMaxBody - kMinBody - 1) / (kSerialSize + 1);
    // The one-byte count also caps the list at 255; inverters beyond the cap are left out of the
    // answer.
    const size_t count = std::min({inverters.size(), room, size_t{255}});
    PayloadWriter out;
    out.U8(static_cast<uint8_t>(count));
    for (size_t i = 0; i < count; ++i) out.Text(inverters[i].serial, kSerialSize).U8(inverters[i].status);
    ctx.ReplyPayload(out.Take());
}

void AnswerNetworkSettings(HandlerContext& ctx) {
    const CoreState& s = ctx.Core();
    PayloadWriter out;
    // The answer is sixteen bytes: IP, subnet mask, gateway and DNS, four bytes each and in the
    // same order that SetLanAddresses reads.
    for (const auto* address : {&s.ip, &s.subnetMask, &s.gateway, &s.dns})
        for (uint8_t b : *address) out.U8(b);
    ctx.ReplyPayload(out.Take());
}

void AnswerApn(HandlerContext& ctx) {
    const CoreState& s = ctx.Core();
    PayloadWriter out;
    uint8_t field = 1;
    for (const std::string* text : {&s.apn, &s.apnUser, &s.apnPassword}) {
        // Two marker bytes (0xAA, field number), the length, the text.
        const size_t n = std::min<size_t>(text->size(), 99);
        out.U8(0xAA).U8(field++).U8(static_cast<uint8_t>(n)).Text(*text, n);
    }
    ctx.ReplyPayload(out.Take());
}

void AnswerFunctionSwitches(HandlerContext& ctx) {
    PayloadWriter out;
    for (uint8_t b : ctx.Core().switches) out.U8(b);
    ctx.ReplyPayload(out.Take());
}

void AnswerPowerUnit(HandlerContext& ctx) {
    // The answer is fourteen bytes, all zero except byte 1, which is 1 for kW and 0 otherwise.
    Bytes payload(14, 0);
    payload[1] = ctx.Core().powerInKw ? 1 : 0;
    ctx.ReplyPayload(payload);
}

void AnswerScaledCounter(HandlerContext& ctx) {
    ctx.ReplyPayload(PayloadWriter().U32(ctx.Core().scaledCounter).Take());
}

void AnswerRealTime(HandlerContext& ctx) {
    PayloadWriter out;
    std::array<int32_t, 11> readings = ctx.Core().realTime;
    // With a live clock set, the stored readings are only the base that LiveRealTime moves.
    // Without one, they go out unchanged.
    if (const auto& clock = ctx.State<LiveState>().clockMs) readings = LiveRealTime(readings, clock());
    for (int32_t reading : readings) out.I32(reading);
    ctx.ReplyPayload(out.Take());
}

void AnswerInstalledCapacity(HandlerContext& ctx) {
    const CoreState& s = ctx.Core();
    // Sends DRED as 1 on and 2 off, followed by capacity, CT ratio and power limit.
    ctx.ReplyPayload(PayloadWriter().U8(s.dredOn ? 1 : 2).U32(s.capacityW).U32(s.ctRatio).I32(s.powerLimitW).Take());
}

void AnswerExportState(HandlerContext& ctx) { ctx.ReplyPayload(Bytes{ctx.Core().exportMode}); }

void SetClock(HandlerContext& ctx) {
    // Any payload other than exactly seven bytes is refused, and the stored clock and the count
    // stay as they were.
    if (ctx.Payload().size() != 7) return ctx.ReplyNak();
    std::array<uint8_t, 7> clock{};
    std::copy(ctx.Payload().begin(), ctx.Payload().end(), clock.begin());
    ctx.Core().clock = clock;
    ++ctx.Core().clockSets;
    // Answers with a status byte rather than an ACK.
    ctx.ReplyStatus(kClockAccepted);
}

void StartupRequest(HandlerContext& ctx) {
    // Only the single byte is kept; every request is counted, even when the byte repeats.
    if (ctx.Payload().size() != 1) return ctx.ReplyNak();
    ++ctx.Core().startupRequests;
    ctx.Core().startupPayload = ctx.Payload()[0];
    ctx.ReplyAck();
}

void Restart(HandlerContext& ctx) {
    ++ctx.Core().restarts;
    ctx.ReplyAck();
    // The ACK is still sent. The restart flag then drops the connection and refuses new ones for
    // the simulator's restart delay.
    ctx.RestartAfterReply();
}

}  // namespace

void RegisterCoreHandlers(HandlerTable& table) {
    // The sets split each pair of codes so that a version answers at most one code of it. A
    // version in neither list, such as 3, answers kIdentifyOther and kGetInverterList but neither
    // clock code nor either firmware code.
    const auto original = VersionSet::Only(kOriginalCodeVersions);
    table.Add(fn::kIdentify, AnswerIdentify, original);
    table.Add(fn::kIdentifyOther, AnswerIdentify, VersionSet::AllBut(kOriginalCodeVersions));
    table.Add(fn::kSetLoggerClock, SetClock, original);
    table.Add(fn::kSetLoggerClockV1, SetClock, VersionSet::Only({1}));
    // Codes added without a version set are answered by every version.
    table.Add(fn::kGetPowerUnitInfo, AnswerPowerUnit);
    table.Add(fn::kGetLoggerVersion, AnswerVersion);
    table.Add(fn::kGetRealTimeData, AnswerRealTime);
    // Only version 2 answers the APN read.
    table.Add(fn::kGetApnSettings, AnswerApn, VersionSet::Only({2}));
    table.Add(fn::kGetInverterList, AnswerInverterList, VersionSet::AllBut({1}));
    table.Add(fn::kGetInverterListV1, AnswerInverterList, VersionSet::Only({1}));
    table.Add(fn::kGetFirmwareVersion, AnswerFirmware, original);
    table.Add(fn::kGetFirmwareVersionV1, AnswerFirmware, VersionSet::Only({1}));
    table.Add(fn::kSendStartupRequest, StartupRequest);
    table.Add(fn::kGetFunctionSwitches, AnswerFunctionSwitches);
    table.Add(fn::kGetScaledCounter, AnswerScaledCounter);
    table.Add(fn::kGetNetworkSettings, AnswerNetworkSettings);
    table.Add(fn::kGetExportFunctionState, AnswerExportState);
    table.Add(fn::kGetInstalledCapacity, AnswerInstalledCapacity);
    table.Add(fn::kRestartLogger, Restart);
}

}  // namespace kelvora::sim
