// The requests of the protocol, remote control and GPRS pages: whole frames,
// the decoders of their answers, and a round trip through the simulator.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "link/TarnDataLog.h"
#include "link/checksum/checksum.h"
#include "link/requests_gprs.h"
#include "link/requests_lan.h"
#include "link/requests_protocol.h"
#include "link/requests_remote.h"
#include "sim/handlers_gprs.h"
#include "sim/handlers_protocol.h"
#include "sim/handlers_remote.h"
#include "support/fast_link.h"
#include "support/hex.h"

namespace kelvora {
namespace {

using test::Hex;

// Builds settings with the first and third switches on, eight port and parameter values and three
// IPv4 addresses, the last all zero; frame, decoder and simulator tests all compare against it.
ProtocolSettings SampleSettings() {
    ProtocolSettings s;
    s.switches = {1, 0, 1, 0, 0};
    s.values = {2404, 1, 2405, 2, 1, 2, 3, 4};
    s.addresses = {{{10, 1, 2, 3}, {192, 168, 1, 20}, {0, 0, 0, 0}}};
    return s;
}

// The protocol frame carries the switches as a 16-bit big-endian mask with switch i at bit i
// ({1,0,1,0,0} is 00 05), then the eight values big-endian (2404 is 09 64), then each address
// byte-reversed; its length 0x23 = 35 is three header, two mask, sixteen value, twelve address and
// two checksum bytes.
TEST(ProtocolPagesRequests, FramesAreByteExact) {
    struct Case {
        const char* name;
        // Each APN text is sent as AA 55, a one-byte length and the text bytes, so even an empty
        // text takes three bytes.
        Bytes frame;
        // Remote values go little-endian: scaled 300 is 2C 01 and -2 is FE FF, and floats are IEEE
        // 754 (500.0f is 0x43FA0000, sent as 00 00 FA 43); the percentage travels in tenths, so 50
        // % is sent as 500.0.
        const char* expected;
    } cases[] = {
        {"protocol Set, all off, all empty", BuildSetProtocolSettings(ProtocolSettings{}),
         "00 23 01 01 52 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
         "00 54"},
        // 10.1.2.3 travels as 03 02 01 0A.
        {"protocol Set, IEC and MODBUS on", BuildSetProtocolSettings(SampleSettings()),
         "00 23 01 01 52 00 05 09 64 00 01 09 65 00 02 00 01 00 02 00 03 00 04 03 02 01 0A 14 01 A8 C0 00 00 00 00 "
         "02 CE"},
        {"protocol Get", BuildGetProtocolSettings(), "00 05 01 01 53 00 55"},
        {"sub-array switch 1",
         BuildSetRemoteControlItem(remote::kSingleCommand, remote::kSubArraySwitch, RemoteByteValue(1)),
         "00 09 01 01 B0 2D 60 03 01 01 43"},
        {"active power 300",
         BuildSetRemoteControlItem(remote::kScaledSetPoint, remote::kActivePower, RemoteScaledValue(300)),
         "00 0A 01 01 B0 31 62 01 2C 01 01 73"},
        {"active power -2",
         BuildSetRemoteControlItem(remote::kScaledSetPoint, remote::kActivePower, RemoteScaledValue(-2)),
         "00 0A 01 01 B0 31 62 01 FE FF 03 43"},
        {"percentage 50 as 500.0",
         BuildSetRemoteControlItem(remote::kFloatSetPoint, remote::kActivePowerPercent, RemoteFloatValue(500.0f)),
         "00 0C 01 01 B0 32 62 02 00 00 FA 43 02 85"},
        {"power factor 95",
         BuildSetRemoteControlItem(remote::kFloatSetPoint, remote::kPowerFactor, RemoteFloatValue(95.0f)),
         "00 0C 01 01 B0 32 62 03 00 00 BE 42 02 49"},
        {"reactive power -100",
         BuildSetRemoteControlItem(remote::kFloatSetPoint, remote::kReactivePower, RemoteFloatValue(-100.0f)),
         "00 0C 01 01 B0 32 62 04 00 00 C8 C2 02 D4"},
        {"remote control read", BuildGetRemoteControlValues(), "00 05 01 01 B1 00 B3"},
        {"APN of five characters", BuildSetApnConfig("cmnet", "", ""),
         "00 13 01 01 35 AA 55 05 63 6D 6E 65 74 AA 55 00 AA 55 00 05 50"},
        {"APN all empty", BuildSetApnConfig("", "", ""), "00 0E 01 01 35 AA 55 00 AA 55 00 AA 55 00 03 34"},
        {"signal check", BuildGetSignalIntensity(), "00 05 01 01 36 00 38"},
    };
    for (const auto& c : cases) EXPECT_EQ(Hex(c.frame), c.expected) << c.name;
}

// Sixteen fixed bytes: two of length, the address, control and function bytes, three AA 55 markers
// with their length bytes (nine), and two of checksum.
TEST(ProtocolPagesRequests, ApnFrameSizeIsTheThreeLengthsPlusSixteen) {
    const std::string longest(255, 'x');
    EXPECT_EQ(BuildSetApnConfig(longest, "ab", "c").size(), 255u + 2 + 1 + 16);
    EXPECT_EQ(BuildSetApnConfig(longest, longest, longest).size(), 3u * 255 + 16);
}

// The wire length is a single byte, so ApnWireText passes a text of up to 255 bytes unchanged and
// gives a false result for 256.
TEST(ProtocolPagesRequests, ApnWireTextTakesAtMost255Bytes) {
    EXPECT_EQ(ApnWireText(std::string(255, 'a')), std::string(255, 'a'));
    EXPECT_EQ(ApnWireText(""), std::string());
    EXPECT_FALSE(ApnWireText(std::string(256, 'a')));
}

// A logger answer body (address through checksum).
Bytes Body(uint8_t function, const Bytes& payload, uint8_t address = 0x01) {
    // The address defaults to 01; passing 02 builds an answer that lacks the expected header.
    Bytes body{address, 0x01, function};
    body.insert(body.end(), payload.begin(), payload.end());
    const uint16_t sum = Checksum16(body.data(), static_cast<long>(body.size()));
    body.push_back(static_cast<uint8_t>(sum >> 8));
    body.push_back(static_cast<uint8_t>(sum & 0xFF));
    return body;
}

// Splits the float's IEEE bit pattern into four bytes, lowest first, the order the remote answer
// carries its floats in; memcpy reads the bits without treating the float as an integer.
Bytes FloatLe(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits >> 16),
            static_cast<uint8_t>(bits >> 24)};
}

class ProtocolPagesDecoders : public ::testing::Test {
protected:
    // Decode gets a whole body; 0 means it was accepted and written into the stores read below.
    int Decode(const Bytes& body) { return session.Decode(body.data(), static_cast<uint16_t>(body.size())); }
    ProtocolSettings Protocol() { return session.Store<ProtocolSettings>().Get(); }
    RemoteControlData Remote() { return session.Store<RemoteControlData>().Get(); }
    int Signal() { return session.Store<GprsData>().Get().signalLevel; }
    TarnDataLog session;
};

TEST_F(ProtocolPagesDecoders, ProtocolAnswerFillsTheSettingsWithReversedAddresses) {
    // EncodeProtocolSettings lays out the payload the same way the 0x53 answer does, so this round
    // trip must give back SampleSettings exactly, address byte order included.
    Bytes payload = EncodeProtocolSettings(SampleSettings());
    ASSERT_EQ(Decode(Body(0x53, payload)), 0);
    EXPECT_EQ(Protocol(), SampleSettings());
    // The switches come from the low byte alone.
    payload[0] = 0xFF;
    // 0x1A has bits 1, 3 and 4 set, giving {0,1,0,1,1}; the 0xFF in the high byte must not reach
    // any switch.
    payload[1] = 0x1A;  // DERAVM, output control, OVGR
    ASSERT_EQ(Decode(Body(0x53, payload)), 0);
    EXPECT_EQ(Protocol().switches, (std::array<uint8_t, 5>{0, 1, 0, 1, 1}));
    EXPECT_EQ(Protocol().addresses[0], (std::array<uint8_t, 4>{10, 1, 2, 3}));
}

TEST_F(ProtocolPagesDecoders, ProtocolAnswerWithoutItsHeaderOrTooShortChangesNothing) {
    session.Store<ProtocolSettings>().Set(SampleSettings());
    const Bytes other = EncodeProtocolSettings(ProtocolSettings{});
    // With address 02 the header check fails; the shortened and empty payloads fail the length
    // check; none of the three may overwrite the stored settings.
    EXPECT_EQ(Decode(Body(0x53, other, 0x02)), -1);  // no 01 01 53 in the body
    EXPECT_EQ(Decode(Body(0x53, Bytes(other.begin(), other.end() - 1))), -1);
    EXPECT_EQ(Decode(Body(0x53, {})), -1);
    EXPECT_EQ(Protocol(), SampleSettings());
}

TEST_F(ProtocolPagesDecoders, RemoteValuesAreLittleEndianWithThePercentageInTenths) {
    // One byte 01, then the scaled active power 2C 01 (300), then three little-endian floats; the
    // first float, 1000.0, is in tenths of a percent and reads 100.0.
    Bytes payload{0x01, 0x2C, 0x01};
    for (float f : {1000.0f, 95.0f, -12.5f}) {
        const Bytes le = FloatLe(f);
        payload.insert(payload.end(), le.begin(), le.end());
    }
    ASSERT_EQ(Decode(Body(0xB1, payload)), 0);
    const RemoteControlData d = Remote();
    EXPECT_EQ(d.remoteControlTexts[0], "1");
    EXPECT_EQ(d.remoteControlTexts[1], "300");
    EXPECT_EQ(d.remoteControlTexts[2], "100.0");
    EXPECT_EQ(d.remoteControlTexts[3], "95.0");
    EXPECT_EQ(d.remoteControlTexts[4], "-12.5");

    // The active power is unsigned on the way back.
    payload[1] = 0xFE;
    payload[2] = 0xFF;
    ASSERT_EQ(Decode(Body(0xB1, payload)), 0);
    EXPECT_EQ(Remote().remoteControlTexts[1], "65534");

    // Fourteen bytes are one too few: the texts stay.
    EXPECT_EQ(Decode(Body(0xB1, Bytes(payload.begin(), payload.end() - 1))), -1);
    EXPECT_EQ(Remote().remoteControlTexts[1], "65534");
}

// Only 41 is rewritten, to 21; every other level, 0 and 255 included, is stored as reported.
TEST_F(ProtocolPagesDecoders, SignalLevelStoresFortyOneAsTwentyOne) {
    struct Case {
        uint8_t reported;
        int stored;
    } cases[] = {{25, 25}, {41, 21}, {0, 0}, {31, 31}, {255, 255}};
    for (const auto& c : cases) {
        ASSERT_EQ(Decode(Body(0x36, {c.reported})), 0);
        EXPECT_EQ(Signal(), c.stored) << int(c.reported);
    }
    // The empty answer fails and the 255 from the last case stays.
    EXPECT_EQ(Decode(Body(0x36, {})), -1);
    EXPECT_EQ(Signal(), 255);
}

// ---------------------------------------------------------------- against the simulator

class ProtocolPagesOnSimulator : public ::testing::Test {
protected:
    // version selects the logger version the simulator plays; the default is 0, and the subclasses
    // pass 2 or 5.
    explicit ProtocolPagesOnSimulator(int version = 0) : link(version) {}
    void SetUp() override { ASSERT_TRUE(link.Connect()); }
    TarnDataLog& S() { return *link.session; }
    ProtocolSettings Protocol() { return S().Store<ProtocolSettings>().Get(); }
    test::SimSession link;
};

TEST_F(ProtocolPagesOnSimulator, ProtocolSettingsWrittenAreReadBack) {
    ASSERT_EQ(GetProtocolSettings(S()), 0);
    EXPECT_EQ(Protocol().switches, (std::array<uint8_t, 5>{1, 0, 1, 0, 0}));  // the logger's factory settings

    ProtocolSettings mine = SampleSettings();
    mine.switches = {0, 1, 1, 1, 1};
    mine.values = {65535, 0, 1, 2, 3, 4, 5, 6};
    // SetProtocolSettings sends what is in the store, so the store is filled first; it is then
    // cleared so the next read must restore it from the simulator.
    S().Store<ProtocolSettings>().Set(mine);
    ASSERT_EQ(SetProtocolSettings(S()), 0);
    // writes counts the set requests the simulator applied: exactly one.
    EXPECT_EQ(link.sim.State<sim::ProtocolState>().writes, 1);
    S().Store<ProtocolSettings>().Set(ProtocolSettings{});
    ASSERT_EQ(GetProtocolSettings(S()), 0);
    EXPECT_EQ(Protocol(), mine);
}

// The LAN page's connection watch sends the same 83 to loggers before
// version 5: its answers land in protocolSettings.
TEST_F(ProtocolPagesOnSimulator, TheLanWatchProtocolQueryFillsProtocolSettings) {
    // 2410 is set only on the simulator side, so seeing it in the store shows that the LAN watch's
    // 0x53 answer went through the protocol decoder.
    link.sim.WithState<sim::ProtocolState>([](sim::ProtocolState& s) { s.values[0] = 2410; });
    ASSERT_EQ(GetScbProtocol(S()), 0);
    EXPECT_EQ(link.RequestsOf(0x53).size(), 1u);
    EXPECT_EQ(Protocol().values[protocol::kIecPort1], 2410);
    EXPECT_EQ(Protocol().switches[protocol::kIec104], 1);
}

class ProtocolPagesOnVersion5 : public ProtocolPagesOnSimulator {
protected:
    ProtocolPagesOnVersion5() : ProtocolPagesOnSimulator(5) {}
};

TEST_F(ProtocolPagesOnVersion5, Version5RefusesTheProtocolSettingsQuery) {
    // A refused query leaves the store at its default.
    EXPECT_EQ(GetProtocolSettings(S()), -1);
    EXPECT_EQ(Protocol(), ProtocolSettings{});
}

TEST_F(ProtocolPagesOnSimulator, RemoteCommandsChangeTheValuesRead) {
    ASSERT_EQ(SetRemoteControlItem(S(), remote::kSingleCommand, remote::kSubArraySwitch, RemoteByteValue(0)), 0);
    ASSERT_EQ(SetRemoteControlItem(S(), remote::kScaledSetPoint, remote::kActivePower, RemoteScaledValue(300)), 0);
    // 505 tenths of a percent reads back as "50.5".
    ASSERT_EQ(SetRemoteControlItem(S(), remote::kFloatSetPoint, remote::kActivePowerPercent, RemoteFloatValue(505)), 0);
    ASSERT_EQ(SetRemoteControlItem(S(), remote::kFloatSetPoint, remote::kPowerFactor, RemoteFloatValue(90)), 0);
    ASSERT_EQ(SetRemoteControlItem(S(), remote::kFloatSetPoint, remote::kReactivePower, RemoteFloatValue(-250)), 0);
    // A command type the object does not take is refused.
    EXPECT_EQ(SetRemoteControlItem(S(), remote::kFloatSetPoint, remote::kSubArraySwitch, RemoteFloatValue(1)), -1);
    ASSERT_EQ(GetRemoteControlValues(S()), 0);
    const RemoteControlData d = S().Store<RemoteControlData>().Get();
    EXPECT_EQ(d.remoteControlTexts[0], "0");
    EXPECT_EQ(d.remoteControlTexts[1], "300");
    EXPECT_EQ(d.remoteControlTexts[2], "50.5");
    EXPECT_EQ(d.remoteControlTexts[3], "90.0");
    EXPECT_EQ(d.remoteControlTexts[4], "-250.0");
}

TEST_F(ProtocolPagesOnSimulator, VersionZeroLoggersHaveNoModem) {
    // Both the signal query and the APN set fail on a version 0 logger.
    EXPECT_EQ(GetSignalIntensity(S()), -1);
    S().UpdateCore([](CoreData& c) { c.apnTexts[0] = "cmnet"; });
    EXPECT_EQ(SetApnConfig(S()), -1);
}

class GprsOnSimulator : public ProtocolPagesOnSimulator {
protected:
    GprsOnSimulator() : ProtocolPagesOnSimulator(2) {}
};

TEST_F(GprsOnSimulator, SignalLevelMovesAndTwentyOneArrivesAsFortyOne) {
    // The simulator hands out the levels in turn from nextLevel, so four reads give 25, 21, 0 and
    // then 25 again.
    link.sim.WithState<sim::GprsState>([](sim::GprsState& g) {
        g.signalLevels = {25, 21, 0};
        g.nextLevel = 0;
    });
    for (int expected : {25, 21, 0, 25}) {
        ASSERT_EQ(GetSignalIntensity(S()), 0);
        EXPECT_EQ(S().Store<GprsData>().Get().signalLevel, expected);
    }
}

TEST_F(GprsOnSimulator, ApnTextsReachTheLoggerAndComeBackAtTheNextStartUpRead) {
    S().UpdateCore([](CoreData& c) {
        c.apnTexts[0] = "internet.example";
        c.apnTexts[1] = "";
        c.apnTexts[2] = "s3cret";
    });
    // SetApnConfig sends the three texts held in Core().apnTexts.
    ASSERT_EQ(SetApnConfig(S()), 0);
    const sim::CoreState logger = link.sim.Core();
    EXPECT_EQ(logger.apn, "internet.example");
    EXPECT_EQ(logger.apnUser, "");
    EXPECT_EQ(logger.apnPassword, "s3cret");
    // The local copies are overwritten so that GetApnSettings must refill them from the logger.
    S().UpdateCore([](CoreData& c) { c.apnTexts[0] = c.apnTexts[2] = "x"; });
    ASSERT_EQ(S().GetApnSettings(), 0);
    EXPECT_EQ(S().Core().apnTexts[0], "internet.example");
    EXPECT_EQ(S().Core().apnTexts[2], "s3cret");

    // A text beyond 255 bytes is not sent at all.
    link.sim.ClearRequests();
    S().UpdateCore([](CoreData& c) { c.apnTexts[1] = std::string(256, 'u'); });
    EXPECT_EQ(SetApnConfig(S()), -1);
    EXPECT_TRUE(link.RequestsOf(0x35).empty());
}

}  // namespace
}  // namespace kelvora
