// The meter configuration page's requests: one function code, 0xBB, whose
// first payload byte picks the table set, the register-table read or the
// value read; the decoder of its answers and the decoder's registration.
#include "link/requests_meter.h"

#include <cstring>

#include "link/Decoders.h"
#include "link/TarnDataLog.h"
#include "link/text_format.h"

namespace kelvora {

using namespace meter;

namespace {

// Sub-command, 22 addresses, 22 signed thousandths.
constexpr size_t kRegistersPayload = 1 + 2 * kQuantities + 4 * kQuantities;
// Sub-command echo, 22 singles.
constexpr size_t kValuesPayload = 1 + 4 * kQuantities;

float FloatFromBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The register table: addresses and precisions, both big-endian integers.
int DecodeRegisters(TarnDataLog& session, BodyReader& body) {
    if (!body.HasPayload(kRegistersPayload)) return -1;
    MeterData fresh;
    for (int i = 0; i < kQuantities; ++i) {
        fresh.addresses[i] = body.U16(4 + 2 * static_cast<size_t>(i));
        fresh.addressTexts[i] = FormatText("%d", fresh.addresses[i]);
        fresh.precisionThousandths[i] = body.S32(48 + 4 * static_cast<size_t>(i));
        fresh.precisionTexts[i] = FormatText("%.3f", fresh.precisionThousandths[i] * 0.001);
    }
    if (!body.Ok()) return -1;
    session.Store<MeterData>().Update([&](MeterData& d) {
        d.addressTexts = fresh.addressTexts;
        d.addresses = fresh.addresses;
        d.precisionTexts = fresh.precisionTexts;
        d.precisionThousandths = fresh.precisionThousandths;
    });
    return 0;
}

// The live values: big-endian singles.
int DecodeValues(TarnDataLog& session, BodyReader& body) {
    if (!body.HasPayload(kValuesPayload)) return -1;
    std::array<std::string, kQuantities> texts;
    std::array<double, kQuantities> values{};
    for (int i = 0; i < kQuantities; ++i) {
        values[i] = FloatFromBits(body.U32(4 + 4 * static_cast<size_t>(i)));
        texts[i] = FormatText(i < kTwoDecimalQuantities ? "%.2f" : "%.3f", values[i]);
    }
    if (!body.Ok()) return -1;
    session.Store<MeterData>().Update([&](MeterData& d) {
        d.valueTexts = texts;
        d.values = values;
    });
    return 0;
}

// The logger's answer to 0xBB has no header check; its first payload byte
// tells the register table (2) from the values (anything else).
int DecodeMeterConfig(TarnDataLog& session, BodyReader& body) {
    if (!body.HasPayload(1)) return -1;
    return body.U8(3) == kGetRegisters ? DecodeRegisters(session, body) : DecodeValues(session, body);
}

}  // namespace

void PutPrecision(PrecisionBlock& block, int index, float factor) {
    if (index < 0 || index >= kQuantities) return;
    uint32_t bits;
    std::memcpy(&bits, &factor, sizeof bits);
    for (int b = 0; b < 4; ++b) block[4 * static_cast<size_t>(index) + b] = static_cast<uint8_t>(bits >> (8 * b));
}

float PrecisionFactor(int32_t thousandths) { return static_cast<float>(thousandths / 1000.0); }

Bytes BuildSetMeterConfig(const Addresses& addresses, const PrecisionBlock& precisions) {
    Bytes payload{kSetTable};
    payload.reserve(1 + 2 * kQuantities + kPrecisionBlockSize);
    for (uint16_t address : addresses) PutU16(payload, address);
    payload.insert(payload.end(), precisions.begin(), precisions.end());
    return BuildRequest(fn::kMeterConfig, payload);
}

Bytes BuildGetMeterRegisters() { return BuildRequest(fn::kMeterConfig, {kGetRegisters}); }
Bytes BuildGetMeterConfig() { return BuildRequest(fn::kMeterConfig, {kGetValues}); }

int SetMeterConfig(TarnDataLog& s, const Addresses& addresses, const PrecisionBlock& precisions) {
    return s.SendCommand(BuildSetMeterConfig(addresses, precisions));
}
int GetMeterRegisters(TarnDataLog& s) { return s.QueryCommand(BuildGetMeterRegisters()); }
int GetMeterConfig(TarnDataLog& s) { return s.QueryCommand(BuildGetMeterConfig()); }

void RegisterMeterDecoders(DecoderTable& table) { table.Register(fn::kMeterConfig, DecodeMeterConfig); }

}  // namespace kelvora
