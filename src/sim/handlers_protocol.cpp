// The logger functions of the protocol page: the plant-controller settings
// write (82) and read (83). Version 5 reads its protocol choice with 131
// instead and refuses 83.
#include "sim/handlers_protocol.h"

#include "link/function_codes.h"
#include "sim/handler_table.h"

namespace kelvora::sim {

namespace {

// Only bits 0–4 are accepted, so a write with any other switch bit set is refused.
constexpr uint16_t kKnownSwitches = 0x001F;

void SetProtocolSettings(HandlerContext& ctx) {
    // The request is read in full before any check: the switch word, eight words and three 4-octet
    // addresses make 30 bytes. ok() catches a short payload and remaining() catches a long one.
    PayloadReader in(ctx.Payload());
    const uint16_t switches = in.U16();
    std::array<uint16_t, 8> values{};
    for (uint16_t& v : values) v = in.U16();
    std::array<std::array<uint8_t, 4>, 3> addresses{};
    for (auto& address : addresses)
        for (uint8_t& octet : address) octet = in.U8();
    if (!in.ok() || in.remaining() != 0 || (switches & ~kKnownSwitches) != 0) return ctx.ReplyNak();
    ProtocolState& s = ctx.State<ProtocolState>();
    s.switches = switches;
    s.values = values;
    // The octets are stored in the reversed order in which they arrived.
    s.reversedAddresses = addresses;
    ++s.writes;
    ctx.ReplyAck();
}

void AnswerProtocolSettings(HandlerContext& ctx) {
    // The read request carries no payload.
    if (!ctx.Payload().empty()) return ctx.ReplyNak();
    const ProtocolState& s = ctx.State<ProtocolState>();
    PayloadWriter out;
    out.U16(s.switches);
    for (uint16_t v : s.values) out.U16(v);
    for (const auto& address : s.reversedAddresses)
        for (uint8_t octet : address) out.U8(octet);
    ctx.ReplyPayload(out.Take());
}

}  // namespace

void RegisterProtocolHandlers(HandlerTable& table) {
    table.Add(fn::kSetProtocolSettings, SetProtocolSettings);
    // Version 5 gets no handler for the read.
    table.Add(fn::kGetProtocolSettings, AnswerProtocolSettings, VersionSet::AllBut({5}));
}

}  // namespace kelvora::sim
