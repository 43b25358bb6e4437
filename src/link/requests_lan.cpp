#include "link/requests_lan.h"

#include <cstdio>

#include "link/Decoders.h"
#include "link/TarnDataLog.h"

namespace kelvora {

namespace {

constexpr int kVersionWithOwnScbCodes = 5;

Bytes OneByte(uint8_t v) { return Bytes{v}; }

Bytes U32Payload(uint32_t v) {
    Bytes out;
    PutU32(out, v);
    return out;
}

std::string FormatInt(long v) {
    char b[24];
    snprintf(b, sizeof b, "%ld", v);
    return b;
}

// True when the body holds `count` payload bytes before its checksum: a short
// reply must not be read into its own checksum.
bool HasPayload(const BodyReader& body, size_t count) { return body.Length() >= 3 + count + 2; }

bool UsesVersion5Codes(const TarnDataLog& session) { return session.LoggerVersion() == kVersionWithOwnScbCodes; }

// --- decoders

int DecodeScbConfig(TarnDataLog& session, BodyReader& body) {
    if (!body.HasHeader(lanfn::kGetScbConfig) || !HasPayload(body, 4)) return -1;
    const uint8_t count = body.U8(4);
    const uint8_t box = body.U8(6);
    if (!body.Ok()) return -1;
    session.Store<LanData>().Update([&](LanData& d) {
        d.scbCountText = FormatInt(count);
        d.scbBoxText = FormatInt(box);
    });
    return 0;
}

int DecodeScbProtocol(TarnDataLog& session, BodyReader& body) {
    if (!body.HasHeader(lanfn::kGetScbProtocolV5) || !HasPayload(body, 1)) return -1;
    const uint8_t protocol = body.U8(3);
    if (!body.Ok()) return -1;
    if (protocol == 1 || protocol == 2)
        session.Store<LanData>().Update([&](LanData& d) { d.currentProtocol = protocol; });
    return 0;
}

int DecodeHvExportLimit(TarnDataLog& session, BodyReader& body) {
    if (!HasPayload(body, 1)) return -1;
    const uint8_t v = body.U8(3);
    if (!body.Ok()) return -1;
    if (v == 0 || v == 1) session.UpdateCore([&](CoreData& c) { c.hvExportLimitEnabled = (v == 1); });
    return 0;
}

int DecodePtRatio(TarnDataLog& session, BodyReader& body) {
    if (!HasPayload(body, 4)) return -1;
    const int32_t ratio = body.S32(3);
    if (!body.Ok()) return -1;
    session.Store<LanData>().Update([&](LanData& d) { d.ptRatioText = FormatInt(ratio); });
    return 0;
}

// 171 and 173 share one reply layout and the same fields.
int DecodeRelayConfig(TarnDataLog& session, BodyReader& body) {
    if (!HasPayload(body, 4)) return -1;
    const uint8_t sw = body.U8(3);
    const uint8_t contact = body.U8(4);
    const auto recovery = static_cast<int16_t>(body.U16(5));
    if (!body.Ok()) return -1;
    session.Store<LanData>().Update([&](LanData& d) {
        d.relaySwitch = sw == 1 ? 1 : 0;
        d.relayContact = contact;
        d.relayRecoveryText = FormatInt(recovery);
    });
    return 0;
}

}  // namespace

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

int SetLanAddresses(TarnDataLog& session) {
    const CoreData core = session.Core();
    Bytes payload;
    for (const std::string& text : core.networkTexts) {
        std::array<uint8_t, 4> octets{};
        // A text the parser cannot read would otherwise go out as 255.255.255.255.
        if (!ParseDottedQuad(text, octets)) return -1;
        payload.insert(payload.end(), octets.begin(), octets.end());
    }
    return session.SendCommand(BuildRequest(lanfn::kSetLanAddresses, payload));
}

int SetDhcpMode(TarnDataLog& session, int mode) {
    if (session.SendCommand(BuildRequest(lanfn::kSetDhcpMode, OneByte(static_cast<uint8_t>(mode)))) != 0) return -1;
    if (mode == 1 || mode == 2) session.UpdateCore([&](CoreData& c) { c.dhcpEnabled = (mode == 1); });
    return 0;
}

int SetDredMode(TarnDataLog& session, int mode) {
    return session.SendCommand(BuildRequest(lanfn::kSetDredMode, OneByte(static_cast<uint8_t>(mode))));
}

int SetRcrMode(TarnDataLog& session, int mode) {
    return session.SendCommand(BuildRequest(lanfn::kSetRcrMode, OneByte(static_cast<uint8_t>(mode))));
}

int SetArcbMode(TarnDataLog& session, int mode) {
    return session.SendCommand(BuildRequest(lanfn::kSetArcbMode, OneByte(static_cast<uint8_t>(mode))));
}

int SetHvExportLimit(TarnDataLog& session, int mode) {
    return session.SendCommand(BuildRequest(lanfn::kSetHvExportLimit, OneByte(static_cast<uint8_t>(mode))));
}

int SetCapacityAndPowerLimit(TarnDataLog& session, int32_t capacityW, int32_t limitW, uint8_t inverterType) {
    Bytes payload;
    PutU32(payload, static_cast<uint32_t>(capacityW));
    PutU32(payload, static_cast<uint32_t>(limitW));
    payload.push_back(inverterType);
    return session.SendCommand(BuildRequest(lanfn::kSetCapacityAndPowerLimit, payload));
}

int SetCtRatio(TarnDataLog& session, int32_t ratio) {
    return session.SendCommand(BuildRequest(lanfn::kSetCtRatio, U32Payload(static_cast<uint32_t>(ratio))));
}

int SetPtRatio(TarnDataLog& session, int32_t ratio) {
    return session.SendCommand(BuildRequest(lanfn::kSetPtRatio, U32Payload(static_cast<uint32_t>(ratio))));
}

int GetHvExportLimit(TarnDataLog& session) { return session.QueryCommand(BuildRequest(lanfn::kGetHvExportLimit)); }

int GetPtRatio(TarnDataLog& session) { return session.QueryCommand(BuildRequest(lanfn::kGetPtRatio)); }

int SetPortDeviceCounts(TarnDataLog& session, const std::array<uint8_t, 6>& values) {
    return session.SendCommand(BuildRequest(lanfn::kSetPortDeviceCounts, Bytes(values.begin(), values.end())));
}

int SetScbConfig(TarnDataLog& session, uint8_t count, uint8_t box) {
    const uint8_t function = UsesVersion5Codes(session) ? lanfn::kSetScbConfigV5 : lanfn::kSetScbConfig;
    return session.SendCommand(BuildRequest(function, Bytes{0x01, count, 0x01, box}));
}

int GetScbConfig(TarnDataLog& session) { return session.QueryCommand(BuildRequest(lanfn::kGetScbConfig)); }

int SetScbProtocol(TarnDataLog& session, int protocol) {
    const uint8_t function = UsesVersion5Codes(session) ? lanfn::kSetScbProtocolV5 : lanfn::kSetScbProtocol;
    return session.SendCommand(BuildRequest(function, OneByte(static_cast<uint8_t>(protocol))));
}

int GetScbProtocol(TarnDataLog& session) {
    const uint8_t function = UsesVersion5Codes(session) ? lanfn::kGetScbProtocolV5 : lanfn::kGetScbProtocol;
    return session.QueryCommand(BuildRequest(function));
}

int SetOvgrConfig(TarnDataLog& session, const RelayRecord& record) {
    return session.SendCommand(BuildRequest(lanfn::kSetOvgrConfig, record.Encode()));
}

int GetOvgrConfig(TarnDataLog& session) {
    return session.QueryCommand(BuildRequest(lanfn::kGetOvgrConfig, Bytes{0x00}));
}

int SetRprConfig(TarnDataLog& session, const RelayRecord& record) {
    return session.SendCommand(BuildRequest(lanfn::kSetRprConfig, record.Encode()));
}

int GetRprConfig(TarnDataLog& session) { return session.QueryCommand(BuildRequest(lanfn::kGetRprConfig, Bytes{0x00})); }

// Function 83 is the protocol page's read; its decoder lives with that page,
// and the LAN page's use of it leaves currentProtocol alone.
void RegisterLanDecoders(DecoderTable& table) {
    table.Register(lanfn::kGetScbConfig, &DecodeScbConfig);
    table.Register(lanfn::kGetScbProtocolV5, &DecodeScbProtocol);
    table.Register(lanfn::kGetHvExportLimit, &DecodeHvExportLimit);
    table.Register(lanfn::kGetPtRatio, &DecodePtRatio);
    table.Register(lanfn::kGetOvgrConfig, &DecodeRelayConfig);
    table.Register(lanfn::kGetRprConfig, &DecodeRelayConfig);
}

}  // namespace kelvora
