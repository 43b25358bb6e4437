// The simulator's side of a request: cutting requests out of the byte
// stream a client sends, then the handler of each function code for the
// logger version, on one fresh logger model per input. Every answer a
// handler gives must be a well-formed frame of the request's function code.
//
// Input: a byte of options, then the stream as it would come off the socket.
//   bits 0-2  logger version 0-7
//   bit 3     put the right checksum into each request first, so that most
//             requests reach a handler (the simulator drops the others)
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "link/checksum/checksum.h"
#include "sim/core_state.h"
#include "sim/handler_table.h"
#include "sim/sim_frame.h"
#include "sim/sim_model.h"

using namespace kelvora::sim;

namespace {

[[noreturn]] void Fail(const char* what, uint8_t function, const Bytes& frame) {
    std::fprintf(stderr, "function 0x%02X: %s: [%s]\n", function, what, HexText(frame).c_str());
    std::abort();
}

bool ChecksumOk(const Bytes& frame) {
    const uint16_t sum = kelvora::Checksum16(frame.data() + 2, static_cast<long>(frame.size() - 4));
    return sum == (frame[frame.size() - 2] << 8 | frame.back());
}

void CheckAnswer(uint8_t function, const Bytes& answer) {
    if (answer.size() < kMinBody + 2u) Fail("answer shorter than a frame", function, answer);
    const size_t length = static_cast<size_t>(answer[0] << 8 | answer[1]);
    if (length != answer.size() - 2) Fail("length field does not match the answer", function, answer);
    if (length > kMaxBody) Fail("answer longer than a logger sends", function, answer);
    if (answer[2] != kAddress || answer[3] != kControl || answer[4] != function)
        Fail("answer header is not 01 01 and the request's code", function, answer);
    if (!ChecksumOk(answer)) Fail("answer checksum is wrong", function, answer);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const HandlerTable handlers = BuildHandlerTable();
    const uint8_t options = data[0];
    SimModel model;
    model.State<CoreState>().version = options & 0x07;

    Bytes inbox(data + 1, data + size);
    Bytes frame;
    while (true) {
        const RequestSplit split = TakeRequest(inbox, &frame);
        if (split != RequestSplit::kFrame) break;
        const size_t length = static_cast<size_t>(frame[0] << 8 | frame[1]);
        if (length < kMinBody || length > kMaxBody || frame.size() != length + 2)
            Fail("framing let a bad request through", frame.size() > 4 ? frame[4] : 0, frame);
        if (options & 0x08) {
            const uint16_t sum = kelvora::Checksum16(frame.data() + 2, static_cast<long>(frame.size() - 4));
            frame[frame.size() - 2] = static_cast<uint8_t>(sum >> 8);
            frame[frame.size() - 1] = static_cast<uint8_t>(sum);
        }
        if (!ChecksumOk(frame)) continue;  // dropped, as the simulator does
        const uint8_t function = frame[4];
        const Bytes payload(frame.begin() + 5, frame.end() - 2);
        const HandlerEntry* entry =
            frame[3] == kControl ? handlers.Find(function, model.State<CoreState>().version) : nullptr;
        if (!entry) continue;  // refused or left unanswered, without a handler
        HandlerContext ctx(function, payload, model);
        entry->handler(ctx);
        if (ctx.replied() && ctx.reply()) CheckAnswer(function, *ctx.reply());
    }
    return 0;
}
