// The remote control page's requests: one command per set request (176),
// the read of the five current values (177) and its decoder. Unlike the
// rest of the protocol, these values travel least significant byte first.
#include "link/requests_remote.h"

#include <cstring>

#include "link/Decoders.h"
#include "link/TarnDataLog.h"
#include "link/text_format.h"

namespace kelvora {

using namespace remote;

namespace {

// Builds the value with the first byte as bits 0–7 and the fourth as bits 24–31, so bytes 01 02 00
// 00 give 0x0201 = 513.
uint32_t U32LittleEndian(BodyReader& body, size_t offset) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v |= static_cast<uint32_t>(body.U8(offset + i)) << (8 * i);
    return v;
}

// The 32 bits are copied into the float unchanged through memcpy, so the bit pattern is
// reinterpreted rather than converted numerically.
float FloatLittleEndian(BodyReader& body, size_t offset) {
    const uint32_t bits = U32LittleEndian(body, offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The payload starts at body offset 3: the switch byte at 3, the 16-bit power at 4–5, and the
// floats at 6, 10 and 14. Every read runs before Ok() is checked, so a short body stores nothing.
int DecodeRemoteControlValues(TarnDataLog& session, BodyReader& body) {
    if (!body.HasPayload(kValuesPayloadSize)) return -1;
    const uint8_t subArray = body.U8(3);
    // Low byte first: bytes 10 27 give 0x2710 = 10000.
    const unsigned activePower = body.U8(4) | (body.U8(5) << 8);
    const float percentTimesTen = FloatLittleEndian(body, 6);
    const float powerFactor = FloatLittleEndian(body, 10);
    const float reactivePower = FloatLittleEndian(body, 14);
    if (!body.Ok()) return -1;
    session.Store<RemoteControlData>().Update([&](RemoteControlData& d) {
        d.remoteControlValues[0] = subArray;
        d.remoteControlValues[1] = activePower;
        // The logger sends the percentage times ten, so 455.0 is stored as 45.5.
        d.remoteControlValues[2] = static_cast<double>(percentTimesTen) / 10.0;
        d.remoteControlValues[3] = static_cast<double>(powerFactor);
        d.remoteControlValues[4] = static_cast<double>(reactivePower);
        d.remoteControlTexts[0] = FormatText("%d", subArray);
        d.remoteControlTexts[1] = FormatText("%u", activePower);
        // The text divides in float while the value divides in double, so the two may differ
        // beyond the shown decimal.
        d.remoteControlTexts[2] = FormatText("%.1f", static_cast<double>(percentTimesTen / 10.0f));
        d.remoteControlTexts[3] = FormatText("%.1f", static_cast<double>(powerFactor));
        d.remoteControlTexts[4] = FormatText("%.1f", static_cast<double>(reactivePower));
    });
    return 0;
}

}  // namespace

Bytes RemoteByteValue(uint8_t value) { return Bytes{value}; }

Bytes RemoteScaledValue(int16_t value) {
    // The cast keeps the two's-complement bits, so -2 goes out as FE FF.
    const auto bits = static_cast<uint16_t>(value);
    return Bytes{static_cast<uint8_t>(bits & 0xFF), static_cast<uint8_t>(bits >> 8)};
}

Bytes RemoteFloatValue(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    Bytes out;
    // Shifts of 0, 8, 16 and 24 emit the least significant byte first, the mirror of
    // FloatLittleEndian.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(bits >> shift));
    return out;
}

Bytes BuildSetRemoteControlItem(uint8_t type, uint16_t address, const Bytes& value) {
    // The type byte comes first, then the address big-endian through PutU16 (0x6201 as 62 01),
    // then the value bytes as the caller built them.
    Bytes payload{type};
    PutU16(payload, address);
    payload.insert(payload.end(), value.begin(), value.end());
    return BuildRequest(fn::kSetRemoteControlItem, payload);
}

Bytes BuildGetRemoteControlValues() { return BuildRequest(fn::kGetRemoteControlValues); }

int SetRemoteControlItem(TarnDataLog& session, uint8_t type, uint16_t address, const Bytes& value) {
    return session.SendCommand(BuildSetRemoteControlItem(type, address, value));
}

int GetRemoteControlValues(TarnDataLog& session) { return session.QueryCommand(BuildGetRemoteControlValues()); }

void RegisterRemoteDecoders(DecoderTable& table) {
    table.Register(fn::kGetRemoteControlValues, DecodeRemoteControlValues);
}

}  // namespace kelvora
