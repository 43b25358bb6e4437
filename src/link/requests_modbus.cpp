// The Modbus register pass-through: frames, the session calls that send
// them, and the decoding of a read into the register text and the layout
// tables.
#include "link/requests_modbus.h"

#include "link/Decoders.h"
#include "link/TarnDataLog.h"
#include "link/function_codes.h"
#include "link/text_format.h"

namespace kelvora {

using namespace modbus;

namespace {

// The answer's payload: slave and start echoed (body[3..5], not read), the
// count (body[6..7]), then the registers.
constexpr size_t kCountAt = 6;
constexpr size_t kFirstRegisterAt = 8;
constexpr size_t kHeadBytes = 5;

std::string Unsigned(uint16_t word) { return FormatText("%d", int{word}); }
std::string Signed(uint16_t word) { return FormatText("%d", int{static_cast<int16_t>(word)}); }

// An answer whose count asks for more registers than it carries is
// malformed: the registers must end before the two checksum bytes.
int DecodeReadRegisters(TarnDataLog& session, BodyReader& body) {
    if (!body.HasPayload(kHeadBytes)) return -1;
    const uint16_t n = body.U16(kCountAt);
    if (!body.HasPayload(kHeadBytes + 2u * n)) return -1;
    std::vector<uint16_t> words(n);
    for (size_t i = 0; i < n; ++i) words[i] = body.U16(kFirstRegisterAt + 2 * i);
    if (!body.Ok()) return -1;

    std::string text;
    for (uint16_t w : words) text += Unsigned(w) + " ";
    session.Store<ModbusData>().Update([&](ModbusData& d) {
        d.registerText = text;
        d.registers = words;
        d.lastCount = n;
        switch (n) {
            case 31:
                for (size_t i = 0; i < 31; ++i) d.table31[i] = Unsigned(words[i]);
                break;
            case 11:
                for (size_t i = 0; i < 11; ++i)
                    d.table11[i] = IsSignedInTable11(i) ? Signed(words[i]) : Unsigned(words[i]);
                break;
            case 12:
                for (size_t i = 0; i < 12; ++i) d.table12[i] = Unsigned(words[i]);
                break;
            case 1:
                d.single = Unsigned(words[0]);
                break;
            default:
                break;
        }
    });
    return 0;
}

}  // namespace

bool modbus::IsSignedInTable11(size_t index) { return index == 4 || index == 6 || index == 8 || index == 10; }

Bytes BuildReadModbusRegisters(uint8_t slave, uint16_t start, uint16_t count) {
    Bytes payload{slave};
    PutU16(payload, start);
    PutU16(payload, count);
    return BuildRequest(fn::kReadModbusRegisters, payload);
}

Bytes BuildWriteModbusRegisters(uint16_t start, const std::vector<uint16_t>& values) {
    Bytes payload;
    payload.reserve(4 + 2 * values.size());
    PutU16(payload, start);
    PutU16(payload, static_cast<uint16_t>(values.size()));
    for (uint16_t v : values) PutU16(payload, v);
    return BuildRequest(fn::kWriteModbusRegisters, payload);
}

int ReadModbusRegisters(TarnDataLog& session, uint8_t slave, uint16_t start, uint16_t count) {
    return session.QueryCommand(BuildReadModbusRegisters(slave, start, count));
}

int WriteModbusRegisters(TarnDataLog& session, uint16_t start, const std::vector<uint16_t>& values) {
    if (values.empty() || values.size() > kMaxWriteCount) return -1;
    return session.SendCommand(BuildWriteModbusRegisters(start, values));
}

// 0xB2 is a set request: its acknowledgement is never decoded.
void RegisterModbusDecoders(DecoderTable& table) { table.Register(fn::kReadModbusRegisters, DecodeReadRegisters); }

}  // namespace kelvora
