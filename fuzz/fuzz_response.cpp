// The client's side of an answer: the length check, the checksum check, the
// status byte and the decoder of the function code, for every logger
// version, exactly as a query runs them on the bytes a logger sent.
//
// Input: one byte of options, then the body (address byte to checksum).
//   bits 0-2  logger version 0-7 (3, 4, 6 and 7 stand for every version the
//             program has no special case for)
//   bit 3     put the right checksum into the body first, so that most
//             inputs reach the decoders
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "fuzz_support.h"
#include "link/TarnDataLog.h"
#include "link/checksum/checksum.h"
#include "link/frame.h"

using namespace kelvora;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::SilenceDiagnosticLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size - 1 > 0xFFFF) return 0;
    const uint8_t options = data[0];
    const auto length = static_cast<uint16_t>(size - 1);
    // A body of its own, exactly as long as the length field says, so that
    // any read past its end is caught.
    std::unique_ptr<uint8_t[]> body(new uint8_t[length]);
    for (size_t i = 0; i < length; ++i) body[i] = data[1 + i];

    // One session for the whole run: its threads never start, and decoders
    // only store what they read.
    static TarnDataLog session;
    session.UpdateCore([&](CoreData& core) { core.loggerVersion = options & 0x07; });

    if (!BodyLengthAcceptable(length)) {
        if (CheckResponseBody(body.get(), length) != BodyCheck::Malformed) std::abort();
        return 0;
    }
    if (options & 0x08) {
        const uint16_t sum = Checksum16(body.get(), length - 2);
        body[length - 2] = static_cast<uint8_t>(sum >> 8);
        body[length - 1] = static_cast<uint8_t>(sum);
        if (CheckResponseBody(body.get(), length) != BodyCheck::Ok) std::abort();
    }
    if (CheckResponseBody(body.get(), length) != BodyCheck::Ok) return 0;
    if (IsQueryRefusal(body.get(), length)) return 0;
    const int decoded = session.Decode(body.get(), length);
    if (decoded != 0 && decoded != -1) {
        std::fprintf(stderr, "Decode gave %d\n", decoded);
        std::abort();
    }
    return 0;
}
