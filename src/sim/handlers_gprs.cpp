// The logger functions of the GPRS page, answered by version-2 loggers
// only: the APN settings (53: three texts, each AA 55, a length byte and
// its bytes) and the signal intensity (54: one level byte, which moves).
#include "sim/handlers_gprs.h"

#include <string>

#include "link/function_codes.h"
#include "sim/handler_table.h"

namespace kelvora::sim {

namespace {

constexpr uint8_t kMarker0 = 0xAA, kMarker1 = 0x55;
constexpr uint8_t kLevelSentAs41 = 21;

void SetApn(HandlerContext& ctx) {
    PayloadReader in(ctx.Payload());
    std::string texts[3];
    for (std::string& text : texts) {
        const uint8_t m0 = in.U8(), m1 = in.U8();
        const uint8_t length = in.U8();
        if (!in.ok() || m0 != kMarker0 || m1 != kMarker1 || in.remaining() < length) return ctx.ReplyNak();
        for (uint8_t i = 0; i < length; ++i) text += static_cast<char>(in.U8());
    }
    if (!in.ok() || in.remaining() != 0) return ctx.ReplyNak();
    CoreState& core = ctx.Core();
    core.apn = texts[0];
    core.apnUser = texts[1];
    core.apnPassword = texts[2];
    ++ctx.State<GprsState>().apnWrites;
    ctx.ReplyAck();
}

void AnswerSignal(HandlerContext& ctx) {
    if (!ctx.Payload().empty()) return ctx.ReplyNak();
    GprsState& s = ctx.State<GprsState>();
    uint8_t level = 0;
    if (!s.signalLevels.empty()) {
        level = s.signalLevels[s.nextLevel % s.signalLevels.size()];
        s.nextLevel = (s.nextLevel + 1) % s.signalLevels.size();
    }
    // 21 is 0x15, which reads as a refusal in the last byte of an answer.
    if (level == kLevelSentAs41) level = 41;
    ctx.ReplyPayload(Bytes{level});
}

}  // namespace

void RegisterGprsHandlers(HandlerTable& table) {
    const auto gprsLogger = VersionSet::Only({2});
    table.Add(fn::kSetApn, SetApn, gprsLogger);
    table.Add(fn::kGetSignalIntensity, AnswerSignal, gprsLogger);
}

}  // namespace kelvora::sim
