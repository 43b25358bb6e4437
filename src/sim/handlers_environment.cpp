// The logger functions of the environment pages: function 0x49 sets the
// sensor configuration (sub-command 1, little-endian fields), clears it (2)
// and reads the six live values (3).
#include "sim/handlers_environment.h"

#include "link/function_codes.h"
#include "sim/handler_table.h"
#include "sim/live_values.h"

namespace kelvora::sim {
namespace {

// These are the sub-command values carried in the first payload byte of function 0x49.
constexpr uint8_t kSetConfig = 1, kReset = 2, kGetValues = 3;
constexpr size_t kConfigPayload = 67;
constexpr int kN = EnvironmentState::kSensors;

// Reads the low byte first: bytes 0x34 then 0x12 give 0x1234.
uint16_t U16Le(const Bytes& p, size_t at) { return static_cast<uint16_t>(p[at] | (p[at + 1] << 8)); }

void SetConfig(HandlerContext& ctx, const Bytes& p) {
    // The 67 bytes hold the sub-command, common RTU address, mode, read function code (2 bytes)
    // and register count (2 bytes). Then, for sensor k, come enable and register address at 7+4k
    // and 9+4k, resolution at 31+4k to 34+4k, and RTU address at 55+2k. Sensor 5's RTU address
    // ends at byte 66.
    if (p.size() != kConfigPayload) return ctx.ReplyNak();
    // Changes go to a copy, so a refusal part way through leaves the stored configuration as it
    // was.
    EnvironmentState next = ctx.State<EnvironmentState>();
    next.commonRtuAddress = p[1];
    next.mode = p[2];
    next.readFunctionCode = U16Le(p, 3);
    next.registerCount = U16Le(p, 5);
    // Only mode 1 or 2 is accepted. Each sensor's enable word must be 0 or 1, and the other fields
    // are stored unchecked.
    if (next.mode != 1 && next.mode != 2) return ctx.ReplyNak();
    for (size_t k = 0; k < kN; ++k) {
        const uint16_t enable = U16Le(p, 7 + 4 * k);
        if (enable > 1) return ctx.ReplyNak();
        EnvironmentState::Sensor& s = next.sensors[k];
        s.enabled = enable == 1;
        s.registerAddress = U16Le(p, 9 + 4 * k);
        for (size_t b = 0; b < 4; ++b) s.resolution[b] = p[31 + 4 * k + b];
        s.rtuAddress = U16Le(p, 55 + 2 * k);
    }
    next.configured = true;
    ++next.sets;
    ctx.State<EnvironmentState>() = next;
    ctx.ReplyAck();
}

void Environment(HandlerContext& ctx) {
    const Bytes& p = ctx.Payload();
    if (p.empty()) return ctx.ReplyNak();
    EnvironmentState& s = ctx.State<EnvironmentState>();
    switch (p[0]) {
        case kSetConfig:
            return SetConfig(ctx, p);
        case kReset: {
            if (p.size() != 1) return ctx.ReplyNak();
            // The configuration goes back to the factory's; the sensors and
            // the counters stay.
            EnvironmentState cleared;
            // Only the set and reset counts and the raw values carry over; every other field
            // returns to its member initialiser.
            cleared.sets = s.sets;
            cleared.resets = s.resets + 1;
            cleared.raw = s.raw;
            s = cleared;
            return ctx.ReplyAck();
        }
        case kGetValues: {
            if (p.size() != 1) return ctx.ReplyNak();
            PayloadWriter out;
            out.U8(kGetValues);
            const auto& clock = ctx.State<LiveState>().clockMs;
            // The answer is sub-command 3 followed by six 16-bit values. The values are moved by
            // the live clock when one is set and sent raw otherwise.
            for (uint16_t v : clock ? LiveEnvironment(s.raw, clock()) : s.raw) out.U16(v);
            return ctx.ReplyPayload(out.Take());
        }
        default:
            return ctx.ReplyNak();
    }
}

}  // namespace

void RegisterEnvironmentHandlers(HandlerTable& table) { table.Add(fn::kEnvironment, Environment); }

}  // namespace kelvora::sim
