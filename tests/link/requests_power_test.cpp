/*
 * Checks the power-page requests at three levels: each builder's frame against exact bytes, each
 * query decoder against hand-made answer bodies fed to TarnDataLog::Decode, and whole set and get
 * exchanges against a simulated logger over loopback. The decoders write into the session's
 * PowerData store, which the fixtures read back as a copy through Store<PowerData>().Get(). A
 * decode that fails must leave that store as it was. Only the five query codes get decoders, so
 * set requests are checked by their acknowledgement and by what the simulator recorded.
 */
#include "link/requests_power.h"

#include <gtest/gtest.h>

#include <string>

#include "link/Decoders.h"
#include "link/TarnDataLog.h"
#include "link/checksum/checksum.h"
#include "support/hex.h"

namespace kelvora {
namespace {

using test::Hex;

// Every frame is a two-byte length counting the bytes after it, then address 01 01, the function,
// the payload and a big-endian 16-bit byte sum of address through payload: for SetActivePower 50,
// 01+01+44+32 = 0x78, sent as 00 78.
TEST(PowerRequests, FramesAreByteExact) {
    struct Case {
        const char* name;
        // The CT value travels as four big-endian bytes and the power-factor code as one byte: 200
        // is 00 00 00 C8 and 95 is 5F.
        Bytes frame;
        // The limit current of SetUkSafety goes little-endian: 16.0f has the IEEE bits 0x41800000
        // and is sent as 00 00 80 41, unlike the UkSafety answer decoded further down.
        const char* expected;
    } cases[] = {
        {"SetActivePower 50", BuildSetActivePower(50), "00 06 01 01 44 32 00 78"},
        {"SetActivePower 80", BuildSetActivePower(80), "00 06 01 01 44 50 00 96"},
        {"SetActivePower 100", BuildSetActivePower(100), "00 06 01 01 44 64 00 AA"},
        {"SetPowerFactorOutput 2", BuildSetPowerFactorOutput(2), "00 06 01 01 45 02 00 49"},
        {"SetCtAndPowerFactor 200/95", BuildSetCtAndPowerFactor(200, 95), "00 0B 01 01 46 01 00 00 00 C8 5F 01 70"},
        {"GetCtAndPowerFactor", BuildGetCtAndPowerFactor(), "00 06 01 01 46 02 00 4A"},
        {"SetPowerCompensation on", BuildSetPowerCompensation(power::kCompensationOn), "00 06 01 01 47 01 00 4A"},
        {"SetPowerCompensation off", BuildSetPowerCompensation(power::kCompensationOff), "00 06 01 01 47 02 00 4B"},
        {"GetPowerFactorFeedback", BuildGetPowerFactorFeedback(), "00 05 01 01 48 00 4A"},
        {"SetUkSafety 10/16.0/low", BuildSetUkSafety(10, 16.0f, power::kEnvironmentLow),
         "00 0F 01 01 BC 00 00 00 0A 00 00 80 41 03 01 01 8D"},
        {"ResetCls", BuildResetCls(), "00 05 01 01 BD 00 BF"},
        {"GetUkSafety", BuildGetUkSafety(), "00 05 01 01 BE 00 C0"},
        {"SetMeterWiring 2", BuildSetMeterWiring(2), "00 06 01 01 BF 02 00 C3"},
        {"GetMeterWiring", BuildGetMeterWiring(), "00 05 01 01 C0 00 C2"},
        {"SetCommTimeout 600 on", BuildSetCommTimeout(600, 1), "00 0A 01 01 C1 01 00 01 02 58 01 1F"},
        {"SetCommTimeout 2 off", BuildSetCommTimeout(2, 0), "00 0A 01 01 C1 01 00 00 00 02 00 C6"},
        {"GetCommTimeout", BuildGetCommTimeout(), "00 05 01 01 C2 00 C4"},
    };
    for (const auto& c : cases) EXPECT_EQ(Hex(c.frame), c.expected) << c.name;
}

// A logger response body (address through checksum) for `function`.
Bytes Body(uint8_t function, const Bytes& payload) {
    Bytes body;
    // Reserves the payload size plus five: three header bytes and two checksum bytes.
    body.reserve(payload.size() + 5);
    body.push_back(0x01);
    body.push_back(0x01);
    body.push_back(function);
    for (uint8_t b : payload) body.push_back(b);
    // Checksum16 covers only what was pushed so far, so it is computed before its own two bytes
    // are appended, high byte first.
    const uint16_t sum = Checksum16(body.data(), static_cast<long>(body.size()));
    body.push_back(static_cast<uint8_t>(sum >> 8));
    body.push_back(static_cast<uint8_t>(sum & 0xFF));
    return body;
}

class PowerDecoders : public ::testing::Test {
protected:
    // Wraps Body and Decode so each case gives only the function and payload; returns Decode's 0
    // on an accepted body or -1 on a rejected one.
    int Decode(uint8_t function, const Bytes& payload) {
        Bytes body = Body(function, payload);
        return session.Decode(body.data(), static_cast<uint16_t>(body.size()));
    }
    // Returns a fresh copy on each call, so each assertion sees the state after the latest Decode.
    PowerData Data() { return session.Store<PowerData>().Get(); }
    TarnDataLog session;
};

// Codes from 50 up read as code/100 and codes below 50 as -(100-code)/100: 49 gives -0.51, 10
// gives -0.90 and 1 gives -0.99.
TEST_F(PowerDecoders, CtAndPowerFactorCodeReadsBackAsFactor) {
    struct Case {
        uint8_t code;
        const char* factor;
    } cases[] = {{49, "-0.51"}, {50, "0.50"}, {95, "0.95"}, {1, "-0.99"}, {100, "1.00"}, {10, "-0.90"}};
    for (const auto& c : cases) {
        // The payload starts with 02, the same byte the get request carries, then 00 01 00 00,
        // which is 65536 big-endian, then the power-factor code.
        ASSERT_EQ(Decode(0x46, {0x02, 0x00, 0x01, 0x00, 0x00, c.code}), 0);
        EXPECT_EQ(Data().ctText, "65536");
        EXPECT_EQ(Data().powerFactorText, c.factor) << int(c.code);
    }
}

// The two bytes are a signed big-endian 16-bit value in hundredths: FF A1 is -95 and reads -0.95,
// and 80 00 is -32768 and reads -327.68.
TEST_F(PowerDecoders, FeedbackIsSignedHundredths) {
    struct Case {
        Bytes raw;
        const char* text;
    } cases[] = {{{0xFF, 0xA1}, "-0.95"}, {{0x00, 0x62}, "0.98"}, {{0x00, 0x00}, "0.00"}, {{0x80, 0x00}, "-327.68"}};
    for (const auto& c : cases) {
        ASSERT_EQ(Decode(0x48, c.raw), 0);
        EXPECT_EQ(Data().feedbackText, c.text);
    }
}

TEST_F(PowerDecoders, UkSafetyLimitCurrentIsBigEndianInTheResponse) {
    // Capacity 00 00 00 0A reads 10, the limit current 41 80 00 00 is 16.0f read big-endian, and
    // the last byte 02 lands in environment.
    ASSERT_EQ(Decode(0xBE, {0x00, 0x00, 0x00, 0x0A, 0x41, 0x80, 0x00, 0x00, 0x03, 0x02}), 0);
    const PowerData d = Data();
    EXPECT_EQ(d.capacityText, "10");
    EXPECT_EQ(d.limitCurrentText, "16.000000");
    EXPECT_EQ(d.environment, 2);
}

TEST_F(PowerDecoders, WiringAndTimeout) {
    ASSERT_EQ(Decode(0xC0, {0x03}), 0);
    EXPECT_EQ(Data().wiring, 3);
    // A leading 00, then the enable byte 01, then 02 58, which is 600 big-endian.
    ASSERT_EQ(Decode(0xC2, {0x00, 0x01, 0x02, 0x58}), 0);
    EXPECT_EQ(Data().timeoutEnable, 1);
    EXPECT_EQ(Data().timeoutText, "600");
}

TEST_F(PowerDecoders, ShortOrForeignBodiesFailAndWriteNothing) {
    // Seeds known values so that a decoder writing before it checks the length would show in the
    // checks at the end.
    session.Store<PowerData>().Update([](PowerData& d) {
        d.ctText = "old";
        d.feedbackText = "old";
        d.capacityText = "old";
        d.timeoutText = "old";
        d.wiring = 7;
    });
    // Each payload is one byte short of what its decoder needs, or empty for wiring, and each must
    // return -1.
    EXPECT_EQ(Decode(0x46, {0x02, 0x00, 0x00}), -1);  // CT cut short
    EXPECT_EQ(Decode(0x48, {0xFF}), -1);
    EXPECT_EQ(Decode(0xBE, {0x00, 0x00, 0x00, 0x0A, 0x41, 0x80}), -1);
    EXPECT_EQ(Decode(0xC2, {0x00, 0x01, 0x02}), -1);
    EXPECT_EQ(Decode(0xC0, {}), -1);
    // A body without the 01 01 46 header fails the header check.
    Bytes foreign = Body(0x46, {0x02, 0x00, 0x00, 0x00, 0xC8, 0x5F});
    // Changing the address after the checksum was computed turns the body into another logger's
    // answer.
    foreign[0] = 0x02;
    EXPECT_EQ(session.Decode(foreign.data(), static_cast<uint16_t>(foreign.size())), -1);
    const PowerData d = Data();
    EXPECT_EQ(d.ctText, "old");
    EXPECT_EQ(d.feedbackText, "old");
    EXPECT_EQ(d.capacityText, "old");
    EXPECT_EQ(d.timeoutText, "old");
    EXPECT_EQ(d.wiring, 7);
}

TEST(PowerDecoderTable, QueriesHaveDecodersAndActivePowerHasNone) {
    const DecoderTable& all = AllDecoders();
    for (uint8_t f : {0x46, 0x48, 0xBE, 0xC0, 0xC2}) EXPECT_NE(all.Find(f), nullptr) << int(f);
    // Set requests are answered with an acknowledgement only, so just the five queries are
    // registered; registering again into a copy that holds them must leave the count at 5.
    for (uint8_t f : {0x44, 0x45, 0x47, 0xBC, 0xBD, 0xBF, 0xC1}) EXPECT_EQ(all.Find(f), nullptr) << int(f);
    // Registering the page twice adds nothing: every code is taken already.
    DecoderTable t;
    RegisterPowerDecoders(t);
    const size_t n = t.Entries().size();
    EXPECT_EQ(n, 5u);
    DecoderTable again = t;
    RegisterPowerDecoders(again);
    EXPECT_EQ(again.Entries().size(), n);
}

}  // namespace
}  // namespace kelvora

// ---- against the simulator over loopback
#include "support/fast_link.h"

namespace kelvora {
namespace {

class PowerSession : public ::testing::Test {
protected:
    // Each test gets its own connected simulator session; a failed connect stops the test before
    // its body runs.
    void SetUp() override { ASSERT_TRUE(link.Connect()); }
    TarnDataLog& S() { return *link.session; }
    PowerData Data() { return S().Store<PowerData>().Get(); }
    test::SimSession link;
};

TEST_F(PowerSession, SetsReadBackWhatWasSet) {
    // CT 65535 and code 1 must come back as "65535" and "-0.99", through the simulator's storage
    // and the 0x46 decoder.
    ASSERT_EQ(SetCtAndPowerFactor(S(), 65535, 1), 0);
    ASSERT_EQ(GetCtAndPowerFactor(S()), 0);
    EXPECT_EQ(Data().ctText, "65535");
    EXPECT_EQ(Data().powerFactorText, "-0.99");

    ASSERT_EQ(SetUkSafety(S(), 12, 16.5f, power::kEnvironmentHigh), 0);
    ASSERT_EQ(GetUkSafety(S()), 0);
    EXPECT_EQ(Data().capacityText, "12");
    EXPECT_EQ(Data().limitCurrentText, "16.500000");
    EXPECT_EQ(Data().environment, 2);

    ASSERT_EQ(SetMeterWiring(S(), 0), 0);
    ASSERT_EQ(GetMeterWiring(S()), 0);
    EXPECT_EQ(Data().wiring, 0);

    ASSERT_EQ(SetCommTimeout(S(), 600, 1), 0);
    ASSERT_EQ(GetCommTimeout(S()), 0);
    EXPECT_EQ(Data().timeoutText, "600");
    EXPECT_EQ(Data().timeoutEnable, 1);

    ASSERT_EQ(GetPowerFactorFeedback(S()), 0);
    // The test never sets this value; 0.98 is whatever the simulator reports.
    EXPECT_EQ(Data().feedbackText, "0.98");
}

TEST_F(PowerSession, ActivePowerAndResetReachTheLoggerAsSent) {
    // Clears earlier traffic so RequestsOf counts only the requests sent below.
    link.sim.ClearRequests();
    ASSERT_EQ(SetActivePower(S(), 100), 0);
    ASSERT_EQ(ResetCls(S()), 0);
    ASSERT_EQ(SetPowerFactorOutput(S(), 20), 0);
    ASSERT_EQ(link.RequestsOf(0x44).size(), 1u);
    // SetActivePower(100) must carry exactly one payload byte, 0x64.
    EXPECT_EQ(link.RequestsOf(0x44)[0].payload, Bytes{0x64});
    EXPECT_EQ(link.RequestsOf(0xBD).size(), 1u);
    EXPECT_EQ(link.RequestsOf(0x45)[0].payload, Bytes{20});
}

TEST_F(PowerSession, CompensationSwitchChangesTheExportState) {
    ASSERT_EQ(SetPowerCompensation(S(), power::kCompensationOn), 0);
    // PowerCompensationFlag changes only once the export function state is read back into Core().
    ASSERT_EQ(S().GetExportFunctionState(), 0);
    EXPECT_TRUE(S().Core().PowerCompensationFlag);
    ASSERT_EQ(SetPowerCompensation(S(), power::kCompensationOff), 0);
    ASSERT_EQ(S().GetExportFunctionState(), 0);
    EXPECT_FALSE(S().Core().PowerCompensationFlag);
}

TEST_F(PowerSession, RefusalsAndFaultsFailAndKeepTheValues) {
    ASSERT_EQ(GetCtAndPowerFactor(S()), 0);
    const PowerData before = Data();
    // A default Fault is a refusal; it stays on 0x46, so both the get and the set of that function
    // fail.
    link.sim.InjectFault(0x46, sim::Fault{});  // refuse
    EXPECT_EQ(GetCtAndPowerFactor(S()), -1);
    EXPECT_EQ(SetCtAndPowerFactor(S(), 100, 90), -1);
    sim::Fault badChecksum;
    badChecksum.kind = sim::FaultKind::kBadChecksum;
    link.sim.InjectFault(0xBE, badChecksum);
    EXPECT_EQ(GetUkSafety(S()), -1);
    // The failed exchanges must not touch the values kept from the earlier successful read.
    EXPECT_EQ(Data().ctText, before.ctText);
    EXPECT_EQ(Data().capacityText, before.capacityText);
    // An invalid wiring mode is refused by the logger.
    EXPECT_EQ(SetMeterWiring(S(), 3), -1);
}

}  // namespace
}  // namespace kelvora
