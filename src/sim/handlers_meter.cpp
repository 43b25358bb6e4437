// The logger functions of the meter configuration page: function 0xBB sets
// the meter table (sub-command 1), reads it back (2) and reads the meter's
// values (3).
#include "sim/handlers_meter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "link/function_codes.h"
#include "sim/handler_table.h"
#include "sim/live_values.h"

namespace kelvora::sim {

// Every quantity is derived from the three measured phases. Apparent power is V·I, active power is
// apparent·PF, and reactive power is √(S²−P²), clamped at zero so that rounding cannot take a
// square root of a negative. Phase A gives 230.5·12.5 = 2881.25 VA, 2881.25·0.98 ≈ 2823.6 W and ≈
// 573.4 var.
std::array<float, MeterState::kQuantities> MeterState::Values() const {
    std::array<float, kQuantities> v{};
    // Totals are summed in double. They go into slots 9, 13, 17 and 21, which the per-phase writes
    // skip.
    double p = 0, s = 0, q = 0;
    for (int phase = 0; phase < 3; ++phase) {
        const double apparent = static_cast<double>(voltage[phase]) * current[phase];
        const double active = apparent * powerFactor[phase];
        const double reactive = std::sqrt(std::max(0.0, apparent * apparent - active * active));
        v[phase] = voltage[phase];
        v[3 + phase] = current[phase];
        v[6 + phase] = static_cast<float>(active);
        v[10 + phase] = static_cast<float>(apparent);
        v[14 + phase] = static_cast<float>(reactive);
        v[18 + phase] = powerFactor[phase];
        p += active;
        s += apparent;
        q += reactive;
    }
    v[9] = static_cast<float>(p);
    v[13] = static_cast<float>(s);
    v[17] = static_cast<float>(q);
    // The total power factor is P/S. It is 0 when there is no apparent power, so a zero S is never
    // divided by.
    v[21] = static_cast<float>(s > 0 ? p / s : 0);
    return v;
}

namespace {

constexpr uint8_t kSetTable = 1, kGetRegisters = 2, kGetValues = 3;
constexpr int kN = MeterState::kQuantities;

// The table carries its precisions as little-endian singles.
float FloatLe(const Bytes& p, size_t at) {
    // Callers must keep at+3 inside p.
    uint32_t bits = 0;
    for (size_t b = 0; b < 4; ++b) bits |= static_cast<uint32_t>(p[at + b]) << (8 * b);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

uint32_t BitsOf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

void SetTable(HandlerContext& ctx, const Bytes& p) {
    // The request is the sub-command byte, 22 big-endian addresses and 22 little-endian floats,
    // which is 1 + 44 + 88 = 133 bytes.
    if (p.size() != 1 + 2 * kN + 4 * kN) return ctx.ReplyNak();
    // The table is built in a copy, so a bad factor partway through leaves the stored table
    // unchanged.
    MeterState next = ctx.State<MeterState>();
    for (size_t i = 0; i < kN; ++i) {
        next.addresses[i] = static_cast<uint16_t>((p[1 + 2 * i] << 8) | p[2 + 2 * i]);
        const float factor = FloatLe(p, 1 + 2 * kN + 4 * i);
        // The 1e6 bound keeps factor·1000 within int32. A factor of 0.1 is stored as 100.
        if (!std::isfinite(factor) || std::fabs(factor) > 1e6f) return ctx.ReplyNak();
        next.precisionThousandths[i] = static_cast<int32_t>(std::lround(factor * 1000.0));
    }
    ++next.tableSets;
    ctx.State<MeterState>() = next;
    ctx.ReplyAck();
}

void MeterConfig(HandlerContext& ctx) {
    const Bytes& p = ctx.Payload();
    if (p.empty()) return ctx.ReplyNak();
    const MeterState& s = ctx.State<MeterState>();
    switch (p[0]) {
        case kSetTable:
            return SetTable(ctx, p);
        case kGetRegisters: {
            if (p.size() != 1) return ctx.ReplyNak();
            PayloadWriter out;
            out.U8(kGetRegisters);
            // The answer echoes the sub-command, then gives the addresses and the factors as int32
            // thousandths rather than the floats the set request carried.
            for (uint16_t a : s.addresses) out.U16(a);
            for (int32_t t : s.precisionThousandths) out.I32(t);
            return ctx.ReplyPayload(out.Take());
        }
        case kGetValues: {
            if (p.size() != 1) return ctx.ReplyNak();
            PayloadWriter out;
            out.U8(kGetValues);
            const auto& clock = ctx.State<LiveState>().clockMs;
            // Held values win. Otherwise live values are taken from the clock when it is set, and
            // the static phase values are used when it is not.
            const auto values = s.heldValues ? *s.heldValues : clock ? LiveMeterValues(s, clock()) : s.Values();
            // Each float goes out as its raw bits.
            for (float v : values) out.U32(BitsOf(v));
            return ctx.ReplyPayload(out.Take());
        }
        default:
            return ctx.ReplyNak();
    }
}

}  // namespace

void RegisterMeterHandlers(HandlerTable& table) { table.Add(fn::kMeterConfig, MeterConfig); }

}  // namespace kelvora::sim
