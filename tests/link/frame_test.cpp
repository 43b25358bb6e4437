/*
 * Checks request framing and answer checks against fixed byte vectors. Hex turns spaced hex text
 * into bytes; WorkedFrames compares BuildRequest with whole frames; the other tests pin
 * Checksum16's wraparound, the body and length checks, and when a status byte counts as a query
 * refusal.
 */
#include "link/frame.h"

#include <gtest/gtest.h>

#include "link/checksum/checksum.h"

namespace kelvora {
namespace {

// Reads two hex digits at a time and skips spaces; it stops at the first character that is not
// hex, so an empty string gives no bytes.
Bytes Hex(const char* text) {
    Bytes out;
    unsigned v;
    int n;
    // %n stores how many characters were consumed and does not count toward sscanf's return value
    // of 1.
    while (sscanf(text, "%2x%n", &v, &n) == 1) {
        out.push_back(static_cast<uint8_t>(v));
        text += n;
        while (*text == ' ') ++text;
    }
    return out;
}

// Whole request frames the logger documents; each is also a checksum vector.
struct FrameCase {
    uint8_t function;
    const char* payload;
    const char* frame;
};

class WorkedFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(WorkedFrames, BuildRequestLaysOutLengthHeaderPayloadAndChecksum) {
    const FrameCase& c = GetParam();
    // Each frame starts with a two-byte length covering the header, payload and checksum: 00 05
    // for an empty payload. The checksum of 01 01 09 is 00 0B.
    EXPECT_EQ(BuildRequest(c.function, Hex(c.payload)), Hex(c.frame));
}

INSTANTIATE_TEST_SUITE_P(
    Logger, WorkedFrames,
    ::testing::Values(FrameCase{0x09, "", "00 05 01 01 09 00 0B"}, FrameCase{0x99, "", "00 05 01 01 99 00 9B"},
                      FrameCase{0x17, "02", "00 06 01 01 17 02 00 1B"},
                      FrameCase{0x44, "50", "00 06 01 01 44 50 00 96"},
                      FrameCase{0x47, "01", "00 06 01 01 47 01 00 4A"}, FrameCase{0xBE, "", "00 05 01 01 BE 00 C0"},
                      FrameCase{0x46, "01 00 00 00 C8 5F", "00 0B 01 01 46 01 00 00 00 C8 5F 01 70"},
                      FrameCase{0xBC, "00 00 00 0A 00 00 80 41 03 01",
                                "00 0F 01 01 BC 00 00 00 0A 00 00 80 41 03 01 01 8D"},
                      FrameCase{0x80, "01 02 41 42 43 31 32 33 34 35 36 37 38 39 30 31 32 33 01",
                                "00 18 01 01 80 01 02 41 42 43 31 32 33 34 35 36 37 38 39 30 31 32 33 01 03 EF"}));

TEST(Checksum16, WrapsAroundAndIgnoresNonPositiveCounts) {
    // 76500 does not fit in 16 bits, so only 0x2AD4 is kept.
    Bytes big(300, 0xFF);  // 300 * 255 = 76500 = 0x12AD4
    EXPECT_EQ(Checksum16(big.data(), static_cast<long>(big.size())), 0x2AD4);
    // A count of zero or a negative count sums nothing.
    EXPECT_EQ(Checksum16(big.data(), 0), 0);
    EXPECT_EQ(Checksum16(big.data(), -5), 0);
}

TEST(ResponseCheck, ChecksumStatusAndLengthLimits) {
    // Acknowledge of a set request: body 01 01 44 06 + checksum 00 4C.
    Bytes ack = Hex("01 01 44 06 00 4C");
    // 01+01+44+06 is 0x4C, which matches the trailing checksum.
    EXPECT_EQ(CheckResponseBody(ack.data(), 6), BodyCheck::Ok);
    EXPECT_EQ(StatusByte(ack.data(), 6), frame::kAck);

    Bytes nak = Hex("01 01 44 15 00 5B");
    EXPECT_EQ(CheckResponseBody(nak.data(), 6), BodyCheck::Ok);
    EXPECT_EQ(StatusByte(nak.data(), 6), frame::kNak);

    Bytes bad = ack;
    // Flipping one bit of the checksum's low byte is enough to be reported as BadChecksum.
    bad[5] ^= 1;
    EXPECT_EQ(CheckResponseBody(bad.data(), 6), BodyCheck::BadChecksum);

    Bytes tiny = Hex("01 00");
    // A two-byte body is too short even for a header plus checksum; the accepted body lengths run
    // from 3 through 2056.
    EXPECT_EQ(CheckResponseBody(tiny.data(), 2), BodyCheck::Malformed);
    EXPECT_TRUE(BodyLengthAcceptable(3));
    EXPECT_TRUE(BodyLengthAcceptable(2056));
    EXPECT_FALSE(BodyLengthAcceptable(2057));
    EXPECT_FALSE(BodyLengthAcceptable(2));
}

// A query is refused only by the bare status byte; the same byte ending a
// data answer is data.
TEST(ResponseCheck, OnlyABareNakRefusesAQuery) {
    struct Case {
        const char* body;
        bool refusal;
    } cases[] = {
        {"01 01 44 15 00 5B", true},
        {"01 01 44 06 00 4C", false},
        {"01 01 BB 03 3F 4C CC 15 01 DF", false},  // a float whose low byte is 0x15
        {"01 01 B3 00 15 00 5B", false},           // a register of 21
        {"01 01 53 15 15 00 7F", false},           // first and last byte 0x15
        {"01 01 44 00 46", false},                 // no status byte at all
    };
    for (const Case& c : cases) {
        const Bytes body = Hex(c.body);
        // Each body passes its own checksum, so only the status-byte rule decides.
        EXPECT_EQ(IsQueryRefusal(body.data(), static_cast<uint16_t>(body.size())), c.refusal) << c.body;
    }
}

}  // namespace
}  // namespace kelvora
