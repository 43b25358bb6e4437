// The protocol page's requests: the settings write (82), the settings read
// (83) and its decoder, which also serves the LAN page's protocol poll.
#include "link/requests_protocol.h"

#include "link/Decoders.h"
#include "link/TarnDataLog.h"

namespace kelvora {

using namespace protocol;

namespace {

constexpr size_t kSwitchesOffset = 0;  // payload offsets
constexpr size_t kValuesOffset = 2;
constexpr size_t kAddressesOffset = 18;
constexpr size_t kPayloadStart = 3;  // body offset of the first payload byte

// The switches stand in the low byte of the word; the high byte (payload
// byte 0) is not read.
int DecodeProtocolSettings(TarnDataLog& session, BodyReader& body) {
    if (!body.HasHeader(fn::kGetProtocolSettings) || !body.HasPayload(kPayloadSize)) return -1;
    ProtocolSettings s;
    const uint8_t bits = body.U8(kPayloadStart + kSwitchesOffset + 1);
    for (int k = 0; k < kSwitchCount; ++k) s.switches[k] = (bits >> k) & 1;
    for (int k = 0; k < kValueCount; ++k) s.values[k] = body.U16(kPayloadStart + kValuesOffset + 2 * k);
    for (size_t a = 0; a < s.addresses.size(); ++a) {
        for (size_t i = 0; i < 4; ++i) s.addresses[a][i] = body.U8(kPayloadStart + kAddressesOffset + 4 * a + 3 - i);
    }
    if (!body.Ok()) return -1;
    session.Store<ProtocolSettings>().Set(s);
    return 0;
}

}  // namespace

Bytes EncodeProtocolSettings(const ProtocolSettings& settings) {
    uint16_t word = 0;
    for (int k = 0; k < kSwitchCount; ++k)
        if (settings.switches[k]) word |= static_cast<uint16_t>(1u << k);
    Bytes payload;
    PutU16(payload, word);
    for (uint16_t v : settings.values) PutU16(payload, v);
    for (const auto& octets : settings.addresses) payload.insert(payload.end(), octets.rbegin(), octets.rend());
    return payload;
}

Bytes BuildSetProtocolSettings(const ProtocolSettings& settings) {
    return BuildRequest(fn::kSetProtocolSettings, EncodeProtocolSettings(settings));
}

Bytes BuildGetProtocolSettings() { return BuildRequest(fn::kGetProtocolSettings); }

int SetProtocolSettings(TarnDataLog& session) {
    return session.SendCommand(BuildSetProtocolSettings(session.Store<ProtocolSettings>().Get()));
}

int GetProtocolSettings(TarnDataLog& session) { return session.QueryCommand(BuildGetProtocolSettings()); }

void RegisterProtocolDecoders(DecoderTable& table) { table.Register(fn::kGetProtocolSettings, DecodeProtocolSettings); }

}  // namespace kelvora
