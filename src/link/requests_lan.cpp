// The LAN page's requests: frames, the session calls that send them, the
// decoders of their answers and the decoders' registration.
#include "link/requests_lan.h"

#include "link/Decoders.h"
#include "link/TarnDataLog.h"
#include "link/text_format.h"

namespace kelvora {

namespace {

// Only a logger reporting exactly this version uses the V5 function codes for the SCB calls; any
// other version, a higher one included, gets the standard codes.
constexpr int kVersionWithOwnScbCodes = 5;

Bytes U32Payload(uint32_t v) {
    Bytes out;
    PutU32(out, v);
    return out;
}

// Keeps only the low byte of v, so a mode of 256 goes out as 0; the mode values below pass through
// without a range check.
Bytes OneByte(int v) { return Bytes{static_cast<uint8_t>(v)}; }

bool UsesVersion5Codes(const TarnDataLog& session) { return session.LoggerVersion() == kVersionWithOwnScbCodes; }

}  // namespace

// Eight bytes: the switch as 1 or 0, the contact, the recovery steps as PutU16 writes them, and
// four zero bytes.
Bytes RelayRecord::Encode() const {
    Bytes out{static_cast<uint8_t>(switchOn ? 1 : 0), contact};
    PutU16(out, recoverySteps);
    out.insert(out.end(), 4, 0);
    return out;
}

bool ParseDottedQuad(const std::string& text, std::array<uint8_t, 4>& octets) {
    size_t pos = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (pos >= text.size() || text[pos] != '.') return false;
            ++pos;
        }
        int value = 0, digits = 0;
        // The digits < 4 bound stops a long digit run after its fourth digit, so value cannot grow
        // without limit and the check below refuses 1234.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 4) {
            value = value * 10 + (text[pos] - '0');
            ++pos;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255) return false;
        octets[i] = static_cast<uint8_t>(value);
    }
    return pos == text.size();
}

// ---------------------------------------------------------------- frames

Bytes BuildSetLanAddresses(const std::array<std::array<uint8_t, 4>, 4>& addresses) {
    Bytes payload;
    // Sixteen bytes: the four addresses in array order, each octet as written.
    for (const auto& octets : addresses) payload.insert(payload.end(), octets.begin(), octets.end());
    return BuildRequest(fn::kSetLanAddresses, payload);
}

Bytes BuildSetDhcpMode(int mode) { return BuildRequest(fn::kSetDhcpMode, OneByte(mode)); }
Bytes BuildSetDredMode(int mode) { return BuildRequest(fn::kSetDredMode, OneByte(mode)); }
Bytes BuildSetRcrMode(int mode) { return BuildRequest(fn::kSetRcrMode, OneByte(mode)); }
Bytes BuildSetArcbMode(int mode) { return BuildRequest(fn::kSetArcbMode, OneByte(mode)); }
Bytes BuildSetHvExportLimit(int mode) { return BuildRequest(fn::kSetHvExportLimit, OneByte(mode)); }

// Nine payload bytes: the capacity and the limit, each reinterpreted as unsigned and written by
// PutU32 (-1 becomes FF FF FF FF), then the type byte.
Bytes BuildSetCapacityAndPowerLimit(int32_t capacityW, int32_t limitW, uint8_t inverterType) {
    Bytes payload;
    PutU32(payload, static_cast<uint32_t>(capacityW));
    PutU32(payload, static_cast<uint32_t>(limitW));
    payload.push_back(inverterType);
    return BuildRequest(fn::kSetCapacityAndPowerLimit, payload);
}

// Ratios go out as the four bytes PutU32 writes; a negative ratio goes out in two's complement.
Bytes BuildSetCtRatio(int32_t ratio) { return BuildRequest(fn::kSetCtRatio, U32Payload(static_cast<uint32_t>(ratio))); }
Bytes BuildSetPtRatio(int32_t ratio) { return BuildRequest(fn::kSetPtRatio, U32Payload(static_cast<uint32_t>(ratio))); }
Bytes BuildGetHvExportLimit() { return BuildRequest(fn::kGetHvExportLimit); }
Bytes BuildGetPtRatio() { return BuildRequest(fn::kGetPtRatio); }

Bytes BuildSetPortDeviceCounts(const std::array<uint8_t, 6>& values) {
    return BuildRequest(fn::kSetPortDeviceCounts, Bytes(values.begin(), values.end()));
}

// The caller picks the function code by logger version. The payload is 01 count 01 box.
Bytes BuildSetScbConfig(uint8_t function, uint8_t count, uint8_t box) {
    return BuildRequest(function, Bytes{0x01, count, 0x01, box});
}

Bytes BuildGetScbConfig() { return BuildRequest(fn::kGetScbConfig); }
Bytes BuildSetScbProtocol(uint8_t function, int protocol) { return BuildRequest(function, OneByte(protocol)); }
Bytes BuildGetScbProtocol(uint8_t function) { return BuildRequest(function); }
Bytes BuildSetOvgrConfig(const RelayRecord& record) { return BuildRequest(fn::kSetOvgrConfig, record.Encode()); }
// Unlike the other reads, the two relay reads carry one zero byte as payload.
Bytes BuildGetOvgrConfig() { return BuildRequest(fn::kGetOvgrConfig, Bytes{0x00}); }
Bytes BuildSetRprConfig(const RelayRecord& record) { return BuildRequest(fn::kSetRprConfig, record.Encode()); }
Bytes BuildGetRprConfig() { return BuildRequest(fn::kGetRprConfig, Bytes{0x00}); }

// ---------------------------------------------------------------- on the session

int SetLanAddresses(TarnDataLog& session) {
    // Works on a copy of the core data. All four texts must parse before the frame is built.
    const CoreData core = session.Core();
    std::array<std::array<uint8_t, 4>, 4> addresses{};
    for (size_t i = 0; i < addresses.size(); ++i) {
        // A text the parser cannot read would otherwise go out as 255.255.255.255.
        if (!ParseDottedQuad(core.networkTexts[i], addresses[i])) return -1;
    }
    return session.SendCommand(BuildSetLanAddresses(addresses));
}

int SetDhcpMode(TarnDataLog& session, int mode) {
    if (session.SendCommand(BuildSetDhcpMode(mode)) != 0) return -1;
    // The core flag changes only after the send succeeded, and only for mode 1 (enabled) or 2
    // (disabled). Any other mode is still sent but leaves dhcpEnabled as it was.
    if (mode == 1 || mode == 2) session.UpdateCore([&](CoreData& c) { c.dhcpEnabled = (mode == 1); });
    return 0;
}

int SetDredMode(TarnDataLog& session, int mode) { return session.SendCommand(BuildSetDredMode(mode)); }
int SetRcrMode(TarnDataLog& session, int mode) { return session.SendCommand(BuildSetRcrMode(mode)); }
int SetArcbMode(TarnDataLog& session, int mode) { return session.SendCommand(BuildSetArcbMode(mode)); }
int SetHvExportLimit(TarnDataLog& session, int mode) { return session.SendCommand(BuildSetHvExportLimit(mode)); }

int SetCapacityAndPowerLimit(TarnDataLog& session, int32_t capacityW, int32_t limitW, uint8_t inverterType) {
    return session.SendCommand(BuildSetCapacityAndPowerLimit(capacityW, limitW, inverterType));
}

int SetCtRatio(TarnDataLog& session, int32_t ratio) { return session.SendCommand(BuildSetCtRatio(ratio)); }
int SetPtRatio(TarnDataLog& session, int32_t ratio) { return session.SendCommand(BuildSetPtRatio(ratio)); }
int GetHvExportLimit(TarnDataLog& session) { return session.QueryCommand(BuildGetHvExportLimit()); }
int GetPtRatio(TarnDataLog& session) { return session.QueryCommand(BuildGetPtRatio()); }

int SetPortDeviceCounts(TarnDataLog& session, const std::array<uint8_t, 6>& values) {
    return session.SendCommand(BuildSetPortDeviceCounts(values));
}

int SetScbConfig(TarnDataLog& session, uint8_t count, uint8_t box) {
    const uint8_t function = UsesVersion5Codes(session) ? fn::kSetScbConfigV5 : fn::kSetScbConfig;
    return session.SendCommand(BuildSetScbConfig(function, count, box));
}

// The read uses one function code whatever the logger version, unlike the set.
int GetScbConfig(TarnDataLog& session) { return session.QueryCommand(BuildGetScbConfig()); }

int SetScbProtocol(TarnDataLog& session, int protocol) {
    const uint8_t function = UsesVersion5Codes(session) ? fn::kSetScbProtocolV5 : fn::kSetScbProtocol;
    return session.SendCommand(BuildSetScbProtocol(function, protocol));
}

int GetScbProtocol(TarnDataLog& session) {
    // Only the V5 read is decoded in this file: RegisterLanDecoders ties DecodeScbProtocol to
    // kGetScbProtocolV5 alone.
    const uint8_t function = UsesVersion5Codes(session) ? fn::kGetScbProtocolV5 : fn::kGetScbProtocol;
    return session.QueryCommand(BuildGetScbProtocol(function));
}

int SetOvgrConfig(TarnDataLog& session, const RelayRecord& record) {
    return session.SendCommand(BuildSetOvgrConfig(record));
}
int GetOvgrConfig(TarnDataLog& session) { return session.QueryCommand(BuildGetOvgrConfig()); }
int SetRprConfig(TarnDataLog& session, const RelayRecord& record) {
    return session.SendCommand(BuildSetRprConfig(record));
}
int GetRprConfig(TarnDataLog& session) { return session.QueryCommand(BuildGetRprConfig()); }

// ---------------------------------------------------------------- decoders

namespace {

// The answer mirrors the set payload 01 count 01 box at body offsets 3 to 6, so the count is byte
// 4 and the box is byte 6. Both are kept as numbers and as decimal texts.
int DecodeScbConfig(TarnDataLog& session, BodyReader& body) {
    if (!body.HasHeader(fn::kGetScbConfig) || !body.HasPayload(4)) return -1;
    const uint8_t count = body.U8(4);
    const uint8_t box = body.U8(6);
    if (!body.Ok()) return -1;
    session.Store<LanData>().Update([&](LanData& d) {
        d.scbCount = count;
        d.scbBox = box;
        d.scbCountText = FormatText("%d", count);
        d.scbBoxText = FormatText("%d", box);
    });
    return 0;
}

int DecodeScbProtocol(TarnDataLog& session, BodyReader& body) {
    if (!body.HasHeader(fn::kGetScbProtocolV5) || !body.HasPayload(1)) return -1;
    const uint8_t protocol = body.U8(3);
    if (!body.Ok()) return -1;
    // Protocols other than 1 and 2 still count as success but leave currentProtocol unchanged.
    if (protocol == 1 || protocol == 2)
        session.Store<LanData>().Update([&](LanData& d) { d.currentProtocol = protocol; });
    return 0;
}

int DecodeHvExportLimit(TarnDataLog& session, BodyReader& body) {
    if (!body.HasPayload(1)) return -1;
    const uint8_t v = body.U8(3);
    if (!body.Ok()) return -1;
    // This value lives in the core data, not in LanData. Bytes other than 0 and 1 succeed without
    // changing it.
    if (v == 0 || v == 1) session.UpdateCore([&](CoreData& c) { c.hvExportLimitEnabled = (v == 1); });
    return 0;
}

int DecodePtRatio(TarnDataLog& session, BodyReader& body) {
    if (!body.HasPayload(4)) return -1;
    const int32_t ratio = body.S32(3);
    if (!body.Ok()) return -1;
    session.Store<LanData>().Update([&](LanData& d) {
        d.ptRatio = ratio;
        // %ld needs a long argument, which the cast provides whatever type int32_t is.
        d.ptRatioText = FormatText("%ld", static_cast<long>(ratio));
    });
    return 0;
}

// 171 and 173 share one reply layout and the same fields.
int DecodeRelayConfig(TarnDataLog& session, BodyReader& body) {
    if (!body.HasPayload(4)) return -1;
    const uint8_t sw = body.U8(3);
    const uint8_t contact = body.U8(4);
    // Read as signed, so FF FF shows as -1 rather than 65535.
    const auto recovery = static_cast<int16_t>(body.U16(5));
    if (!body.Ok()) return -1;
    // The switch is 1 only for the byte 1. Both relay functions write these same fields, so the
    // page shows the last answer of either read.
    session.Store<LanData>().Update([&](LanData& d) {
        d.relaySwitch = sw == 1 ? 1 : 0;
        d.relayContact = contact;
        d.relayRecovery = recovery;
        d.relayRecoveryText = FormatText("%d", recovery);
    });
    return 0;
}

}  // namespace

// Function 83 is the protocol page's read; its decoder lives with that page,
// and the LAN page's use of it leaves currentProtocol alone.
void RegisterLanDecoders(DecoderTable& table) {
    table.Register(fn::kGetScbConfig, &DecodeScbConfig);
    table.Register(fn::kGetScbProtocolV5, &DecodeScbProtocol);
    table.Register(fn::kGetHvExportLimit, &DecodeHvExportLimit);
    table.Register(fn::kGetPtRatio, &DecodePtRatio);
    table.Register(fn::kGetOvgrConfig, &DecodeRelayConfig);
    table.Register(fn::kGetRprConfig, &DecodeRelayConfig);
}

}  // namespace kelvora
