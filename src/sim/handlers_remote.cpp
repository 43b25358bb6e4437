// The logger functions of the remote control page: one command per request
// (176: type, object address, value) and the read of the current values
// (177). The values travel least significant byte first.
#include "sim/handlers_remote.h"

#include <cstring>

#include "link/function_codes.h"
#include "sim/handler_table.h"

namespace kelvora::sim {

namespace {

constexpr uint8_t kSingleCommand = 45, kScaledSetPoint = 49, kFloatSetPoint = 50;

// Builds a value from `count` bytes starting at `p[at]`, the first byte lowest: 0xE8 0x03 gives
// 0x03E8 = 1000. The caller must make sure `at + count` stays within `p`.
uint32_t LittleEndian(const Bytes& p, size_t at, size_t count) {
    uint32_t v = 0;
    for (size_t i = 0; i < count; ++i) v |= static_cast<uint32_t>(p[at + i]) << (8 * i);
    return v;
}

// Reinterprets the 32 bits as a float through memcpy, the well-defined way to move bit patterns
// between types in C++.
float FloatFromBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The inverse of LittleEndian: the lowest byte goes first, so 1000 with count 2 appends 0xE8 0x03.
void AppendLittleEndian(PayloadWriter& out, uint32_t v, size_t count) {
    for (size_t i = 0; i < count; ++i) out.U8(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t BitsOf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Each object takes one command type and its value size; anything else is refused.
void SetRemoteControlItem(HandlerContext& ctx) {
    const Bytes& p = ctx.Payload();
    // Type, two object bytes and at least one value byte.
    if (p.size() < 4) return ctx.ReplyNak();
    const uint8_t type = p[0];
    // The object address is big-endian, unlike the value that follows it.
    const uint16_t object = static_cast<uint16_t>((p[1] << 8) | p[2]);
    // Everything after the three header bytes counts as the value, so a trailing extra byte makes
    // the size check below fail instead of being ignored.
    const size_t valueSize = p.size() - 3;
    RemoteState& s = ctx.State<RemoteState>();
    switch (object) {
        case 0x6003:
            // The switch takes only 0 or 1.
            if (type != kSingleCommand || valueSize != 1 || p[3] > 1) return ctx.ReplyNak();
            s.subArraySwitch = p[3];
            break;
        case 0x6201:
            if (type != kScaledSetPoint || valueSize != 2) return ctx.ReplyNak();
            s.activePower = static_cast<uint16_t>(LittleEndian(p, 3, 2));
            break;
        case 0x6202:
        case 0x6203:
        case 0x6204: {
            if (type != kFloatSetPoint || valueSize != 4) return ctx.ReplyNak();
            const float value = FloatFromBits(LittleEndian(p, 3, 4));
            if (object == 0x6202)
                s.activePowerPercentX10 = value;
            else if (object == 0x6203)
                s.powerFactor = value;
            else
                s.reactivePower = value;
            break;
        }
        default:
            return ctx.ReplyNak();
    }
    // Counts accepted commands only; every refusal returns before this line.
    ++s.commands;
    ctx.ReplyAck();
}

void AnswerRemoteControlValues(HandlerContext& ctx) {
    // The read takes no arguments; a request with any payload byte is refused.
    if (!ctx.Payload().empty()) return ctx.ReplyNak();
    const RemoteState& s = ctx.State<RemoteState>();
    PayloadWriter out;
    out.U8(s.subArraySwitch);
    AppendLittleEndian(out, s.activePower, 2);
    // The answer is 1 + 2 + 3 × 4 = 15 bytes, in the order of the RemoteState fields.
    for (float f : {s.activePowerPercentX10, s.powerFactor, s.reactivePower}) AppendLittleEndian(out, BitsOf(f), 4);
    ctx.ReplyPayload(out.Take());
}

}  // namespace

void RegisterRemoteHandlers(HandlerTable& table) {
    table.Add(fn::kSetRemoteControlItem, SetRemoteControlItem);
    table.Add(fn::kGetRemoteControlValues, AnswerRemoteControlValues);
}

}  // namespace kelvora::sim
