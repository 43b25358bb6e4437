/*
 * Checks the LAN-setting requests a session sends to the logger, and the decoders that read the
 * logger's answers. Frame tests send each request to the loopback simulator after clearing its
 * request log, then compare the rebuilt frame byte for byte. A frame is a big-endian two-byte
 * count of the bytes that follow, the address 01 01, the function, the payload and a 16-bit sum.
 * Round-trip tests set a value, read it back and inspect the LanData store or the core data.
 * Decoder tests hand bodies straight to Decode on a fresh session that has no link.
 */
#include "link/requests_lan.h"

#include <gtest/gtest.h>

#include "link/Decoders.h"
#include "link/TarnDataLog.h"
#include "support/fast_link.h"
#include "support/hex.h"

namespace kelvora {
namespace {

using test::SimSession;

using test::Hex;

// The whole frame the logger received, rebuilt from its parsed parts.
std::string ReceivedFrame(const sim::SimRequest& r) { return Hex(BuildRequest(r.function, r.payload)); }

// One frame test. The name becomes the test suffix and send issues the request and returns its
// status. Function selects which recorded requests to check, and frame is the expected hex of the
// whole frame.
struct FrameCase {
    const char* name;
    std::function<int(TarnDataLog&)> send;
    uint8_t function;
    const char* frame;
};

class LanRequestFrames : public ::testing::TestWithParam<FrameCase> {};

std::string FrameCaseName(const ::testing::TestParamInfo<FrameCase>& param) { return param.param.name; }

// The core network texts are filled first because SetLanAddresses reads them. The log is cleared
// only afterwards, so requests sent while connecting don't count. Exactly one request with the
// case's function must then appear.
TEST_P(LanRequestFrames, SendsExactBytesAndSucceedsOnAck) {
    const FrameCase& c = GetParam();
    SimSession s;
    ASSERT_TRUE(s.Connect());
    // The four texts are packed in index order, four octets each, giving the 16 payload bytes 0A
    // 00 00 07 through 08 08 04 04 of the LanAddresses case.
    s.session->UpdateCore([](CoreData& core) {
        core.networkTexts[0] = "10.0.0.7";
        core.networkTexts[1] = "255.255.0.0";
        core.networkTexts[2] = "10.0.0.1";
        core.networkTexts[3] = "8.8.4.4";
    });
    s.sim.ClearRequests();
    EXPECT_EQ(c.send(*s.session), 0);
    auto sent = s.RequestsOf(c.function);
    // The size is asserted before sent[0] is read, so a missing request fails cleanly instead of
    // indexing an empty vector.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(ReceivedFrame(sent[0]), c.frame);
}

// Worked checksum for NegativeLimit: 01+01+42 = 68, 27+10 = 55, FF+FF+FC+18 = 786 and the final 01
// give 910 = 0x038E. The length byte 0E counts the 14 bytes after it and is not summed. Capacity
// and limit travel as big-endian 32-bit values, so -1000 is FF FF FC 18. Mode setters send a
// single payload byte, and getters send one zero byte or none.
INSTANTIATE_TEST_SUITE_P(
    Lan, LanRequestFrames,
    ::testing::Values(
        FrameCase{"LanAddresses", [](TarnDataLog& logger) { return SetLanAddresses(logger); }, 2,
                  "00 15 01 01 02 0A 00 00 07 FF FF 00 00 0A 00 00 01 08 08 04 04 02 36"},
        FrameCase{"DhcpOn", [](TarnDataLog& logger) { return SetDhcpMode(logger, 1); }, 22, "00 06 01 01 16 01 00 19"},
        FrameCase{"DredOpen", [](TarnDataLog& logger) { return SetDredMode(logger, 1); }, 51,
                  "00 06 01 01 33 01 00 36"},
        FrameCase{"DredClose", [](TarnDataLog& logger) { return SetDredMode(logger, 2); }, 51,
                  "00 06 01 01 33 02 00 37"},
        FrameCase{"RcrOpen", [](TarnDataLog& logger) { return SetRcrMode(logger, 1); }, 40, "00 06 01 01 28 01 00 2B"},
        FrameCase{"ArcbClose", [](TarnDataLog& logger) { return SetArcbMode(logger, 2); }, 64,
                  "00 06 01 01 40 02 00 44"},
        // The high-voltage switch closes with 0, not 2.
        FrameCase{"HvClose", [](TarnDataLog& logger) { return SetHvExportLimit(logger, 0); }, 166,
                  "00 06 01 01 A6 00 00 A8"},
        FrameCase{"Capacity1004W", [](TarnDataLog& logger) { return SetCapacityAndPowerLimit(logger, 1004, 10000, 2); },
                  66, "00 0E 01 01 42 00 00 03 EC 00 00 27 10 02 01 6C"},
        FrameCase{"NegativeLimit",
                  [](TarnDataLog& logger) { return SetCapacityAndPowerLimit(logger, 10000, -1000, 1); }, 66,
                  "00 0E 01 01 42 00 00 27 10 FF FF FC 18 01 03 8E"},
        FrameCase{"CtRatio", [](TarnDataLog& logger) { return SetCtRatio(logger, 100); }, 29,
                  "00 09 01 01 1D 00 00 00 64 00 83"},
        FrameCase{"PtRatio", [](TarnDataLog& logger) { return SetPtRatio(logger, 300); }, 168,
                  "00 09 01 01 A8 00 00 01 2C 00 D7"},
        FrameCase{"PortAmounts",
                  [](TarnDataLog& logger) {
                      // The six counts go out one byte each in the given order (20 becomes 14),
                      // under function 33, the same one SetScbConfig uses on version 0.
                      return SetPortDeviceCounts(logger, {1, 5, 1, 20, 0, 0});
                  },
                  33, "00 0B 01 01 21 01 05 01 14 00 00 00 3E"},
        FrameCase{"ScbConfigV0", [](TarnDataLog& logger) { return SetScbConfig(logger, 6, 9); }, 33,
                  "00 09 01 01 21 01 06 01 09 00 34"},
        FrameCase{"OvgrSet",
                  [](TarnDataLog& logger) {
                      // The record goes out as switch byte, contact byte, big-endian 16-bit
                      // recovery and four zero bytes, so 10 becomes 00 0A.
                      return SetOvgrConfig(logger, RelayRecord{true, 2, 10});
                  },
                  170, "00 0D 01 01 AA 01 02 00 0A 00 00 00 00 00 B9"},
        FrameCase{"RprSet",
                  [](TarnDataLog& logger) {
                      // A recovery of 0xFFFF goes out as FF FF. The checksum 02 AC is
                      // 1+1+0xAC+0xFF+0xFF = 684.
                      return SetRprConfig(logger, RelayRecord{false, 0, 0xFFFF});
                  },
                  172, "00 0D 01 01 AC 00 00 FF FF 00 00 00 00 02 AC"},
        FrameCase{"OvgrGet", [](TarnDataLog& logger) { return GetOvgrConfig(logger); }, 171, "00 06 01 01 AB 00 00 AD"},
        FrameCase{"PtGet", [](TarnDataLog& logger) { return GetPtRatio(logger); }, 169, "00 05 01 01 A9 00 AB"}),
    FrameCaseName);

// The SCB set and protocol-read functions depend on the version the simulator reports: versions 0
// and 2 use 33 and 83, and version 5 uses 37 and 131. The SCB payload (1, count, 1, box) is the
// same on every version.
TEST(LanRequests, VersionFiveUsesItsOwnScbAndProtocolCodes) {
    struct Case {
        int version;
        uint8_t scbSet, protocolGet;
    };
    for (Case c : {Case{0, 33, 83}, Case{2, 33, 83}, Case{5, 37, 131}}) {
        SCOPED_TRACE(c.version);
        SimSession s(c.version);
        ASSERT_TRUE(s.Connect());
        s.sim.ClearRequests();
        EXPECT_EQ(SetScbConfig(*s.session, 3, 4), 0);
        // The read's status is not checked here; only the function it sent matters.
        GetScbProtocol(*s.session);
        auto functions = s.sim.RequestedFunctions();
        std::erase(functions, uint8_t{9});  // keep-alive polls
        // Once the polls are removed, exactly the set and the read must remain, in call order.
        ASSERT_EQ(functions.size(), 2u);
        EXPECT_EQ(functions[0], c.scbSet);
        EXPECT_EQ(functions[1], c.protocolGet);
        EXPECT_EQ(s.RequestsOf(c.scbSet)[0].payload, (Bytes{1, 3, 1, 4}));
    }
}

// A version-5 simulator is used, so the SCB calls take their version-5 functions. Each set is
// followed by its matching read, and the checks look at the decoded store, not at the simulator.
TEST(LanRequests, SetThenReadReturnsWhatWasSet) {
    SimSession s(5);
    ASSERT_TRUE(s.Connect());
    TarnDataLog& t = *s.session;

    ASSERT_EQ(SetPtRatio(t, 250), 0);
    ASSERT_EQ(GetPtRatio(t), 0);
    EXPECT_EQ(t.Store<LanData>().Get().ptRatioText, "250");

    ASSERT_EQ(SetScbConfig(t, 12, 7), 0);
    ASSERT_EQ(GetScbConfig(t), 0);
    EXPECT_EQ(t.Store<LanData>().Get().scbCountText, "12");
    EXPECT_EQ(t.Store<LanData>().Get().scbBoxText, "7");

    // RPR and OVGR reads fill the same relaySwitch, relayContact and relayRecoveryText fields, so
    // each check must come right after its own read.
    ASSERT_EQ(SetRprConfig(t, RelayRecord{true, 2, 10}), 0);
    ASSERT_EQ(GetRprConfig(t), 0);
    LanData d = t.Store<LanData>().Get();
    EXPECT_EQ(d.relaySwitch, 1);
    EXPECT_EQ(d.relayContact, 2);
    EXPECT_EQ(d.relayRecoveryText, "10");

    // 0xFFFF comes back as a signed 16-bit value.
    ASSERT_EQ(SetOvgrConfig(t, RelayRecord{false, 0, 0xFFFF}), 0);
    ASSERT_EQ(GetOvgrConfig(t), 0);
    d = t.Store<LanData>().Get();
    EXPECT_EQ(d.relaySwitch, 0);
    EXPECT_EQ(d.relayContact, 0);
    EXPECT_EQ(d.relayRecoveryText, "-1");

    // The HV flag lives in the core data, not in LanData. Setting 1 and then 0 shows that the read
    // moves it both ways.
    ASSERT_EQ(SetHvExportLimit(t, 1), 0);
    ASSERT_EQ(GetHvExportLimit(t), 0);
    EXPECT_TRUE(t.Core().hvExportLimitEnabled);
    ASSERT_EQ(SetHvExportLimit(t, 0), 0);
    ASSERT_EQ(GetHvExportLimit(t), 0);
    EXPECT_FALSE(t.Core().hvExportLimitEnabled);

    // The first argument 1004 reads back as "1.004" and the second, 10000, as "10.000", both
    // divided by 1000 to three decimals. The CT ratio sits between them in capacityTexts[1], and a
    // single GetInstalledCapacity read fills all three.
    ASSERT_EQ(SetCapacityAndPowerLimit(t, 1004, 10000, 2), 0);
    ASSERT_EQ(SetCtRatio(t, 150), 0);
    ASSERT_EQ(t.GetInstalledCapacity(), 0);
    const CoreData core = t.Core();
    EXPECT_EQ(core.capacityTexts[0], "1.004");
    EXPECT_EQ(core.capacityTexts[1], "150");
    EXPECT_EQ(core.capacityTexts[2], "10.000");
}

// Modes 1 and 2 turn DRED, RCR and ARCB on and off. A single GetExportFunctionState read reports
// all three together with the HV flag. The second half turns RCR off and two others on, showing
// that each flag moves on its own.
TEST(LanRequests, ExportSwitchesShowInTheModeByte) {
    SimSession s;
    ASSERT_TRUE(s.Connect());
    TarnDataLog& t = *s.session;
    ASSERT_EQ(SetDredMode(t, 1), 0);
    ASSERT_EQ(SetRcrMode(t, 1), 0);
    ASSERT_EQ(t.GetExportFunctionState(), 0);
    EXPECT_TRUE(t.Core().dredEnabled);
    EXPECT_TRUE(t.Core().rcrEnabled);
    EXPECT_FALSE(t.Core().arcbEnabled);

    ASSERT_EQ(SetRcrMode(t, 2), 0);
    ASSERT_EQ(SetArcbMode(t, 1), 0);
    ASSERT_EQ(SetHvExportLimit(t, 1), 0);
    ASSERT_EQ(t.GetExportFunctionState(), 0);
    CoreData core = t.Core();
    EXPECT_TRUE(core.arcbEnabled && core.dredEnabled && core.hvExportLimitEnabled);
    EXPECT_FALSE(core.rcrEnabled);
}

// SetScbProtocol succeeds before the link drops. The test forces the reconnect itself, waits for
// the simulator to count a second connection, then retries the read until it returns 0, because
// reads can fail while the session comes back.
TEST(LanRequests, ProtocolChangeOnVersionFiveIsReadBack) {
    SimSession s(5);
    ASSERT_TRUE(s.Connect());
    ASSERT_EQ(SetScbProtocol(*s.session, 2), 0);
    // The logger drops the link after a protocol change; the session comes back.
    s.session->ResetConnection();
    ASSERT_TRUE(test::WaitUntil([&] { return s.sim.Connections() >= 2; }));
    ASSERT_TRUE(test::WaitUntil([&] { return GetScbProtocol(*s.session) == 0; }));
    EXPECT_EQ(s.session->Store<LanData>().Get().currentProtocol, 2);
}

// A refused switch returns -1 and leaves dhcpEnabled as it was. The flag changes only after a
// successful reply, as the third call shows.
TEST(LanRequests, DhcpFlagFollowsOnlyASuccessfulSwitch) {
    SimSession s;
    ASSERT_TRUE(s.Connect());
    TarnDataLog& t = *s.session;
    ASSERT_EQ(SetDhcpMode(t, 1), 0);
    EXPECT_TRUE(t.Core().dhcpEnabled);
    sim::Fault refuse;
    refuse.kind = sim::FaultKind::kRefuse;
    // Function 22 is the DHCP mode request, as in the DhcpOn frame.
    s.sim.InjectFault(22, refuse);
    EXPECT_EQ(SetDhcpMode(t, 2), -1);
    EXPECT_TRUE(t.Core().dhcpEnabled);
    s.sim.ClearFaults();
    EXPECT_EQ(SetDhcpMode(t, 2), 0);
    EXPECT_FALSE(t.Core().dhcpEnabled);
}

// The address texts are parsed before anything is sent. An octet of 256 makes SetLanAddresses
// return -1, and no function-2 request reaches the simulator.
TEST(LanRequests, UnreadableAddressTextSendsNothing) {
    SimSession s;
    ASSERT_TRUE(s.Connect());
    s.session->UpdateCore([](CoreData& core) { core.networkTexts[2] = "10.0.0.256"; });
    s.sim.ClearRequests();
    EXPECT_EQ(SetLanAddresses(*s.session), -1);
    EXPECT_TRUE(s.RequestsOf(2).empty());
}

// ParseDottedQuad accepts exactly four dot-separated decimal parts from 0 to 255, with nothing
// before or after them. A missing or extra part, an empty part, a leading space, a trailing
// letter, a four-digit part and the empty string all fail.
TEST(LanRequests, ParseDottedQuad) {
    struct Case {
        const char* text;
        bool ok;
        std::array<uint8_t, 4> octets;
    };
    const Case cases[] = {
        {"192.168.1.200", true, {192, 168, 1, 200}},
        {"0.0.0.0", true, {0, 0, 0, 0}},
        {"255.255.255.255", true, {255, 255, 255, 255}},
        {"1.2.3", false, {}},
        {"1.2.3.4.5", false, {}},
        {"1.2.3.256", false, {}},
        {"1..3.4", false, {}},
        {" 1.2.3.4", false, {}},
        {"1.2.3.4x", false, {}},
        {"0001.2.3.4", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::array<uint8_t, 4> octets{};
        EXPECT_EQ(ParseDottedQuad(c.text, octets), c.ok);
        // Octets are compared only on success, so whatever a failed parse leaves in them is not
        // pinned down.
        if (c.ok) {
            EXPECT_EQ(octets, c.octets);
        }
    }
}

// --- decoders on bodies as the logger sends them (checksums are checked before decoding)

Bytes Body(uint8_t function, Bytes payload) {
    // The body holds the address 01 01, the function and the payload, then two trailing bytes left
    // at zero. Decode is handed the body directly, so no checksum step is involved.
    Bytes body(payload.size() + 5, 0);
    body[0] = 0x01;
    body[1] = 0x01;
    body[2] = function;
    for (size_t i = 0; i < payload.size(); ++i) body[3 + i] = payload[i];
    return body;
}

// The size is narrowed to uint16_t, which these short bodies fit.
int DecodeInto(TarnDataLog& t, const Bytes& body) { return t.Decode(body.data(), static_cast<uint16_t>(body.size())); }

// Each function that a LAN query's reply arrives under must have a decoder in the global table: 36
// for the SCB config, 131 for the protocol, 167 for the HV flag, 169 for the PT ratio, and 171 and
// 173 for relay records.
TEST(LanDecoders, RegisteredForTheLanQueries) {
    for (uint8_t f : {36, 131, 167, 169, 171, 173}) EXPECT_NE(AllDecoders().Find(f), nullptr) << int(f);
}

// Each decoder stores values only when the payload is long enough. Otherwise it returns -1, and
// the earlier values stay.
TEST(LanDecoders, FieldValuesAndMalformedReplies) {
    TarnDataLog t;
    // Function 36 takes the SCB count from payload byte 1 and the box from byte 3.
    EXPECT_EQ(DecodeInto(t, Body(36, {1, 8, 1, 3})), 0);
    EXPECT_EQ(t.Store<LanData>().Get().scbCountText, "8");
    EXPECT_EQ(t.Store<LanData>().Get().scbBoxText, "3");
    // Too short for the box byte: nothing is stored.
    EXPECT_EQ(DecodeInto(t, Body(36, {1, 9, 1})), -1);
    EXPECT_EQ(t.Store<LanData>().Get().scbCountText, "8");

    EXPECT_EQ(DecodeInto(t, Body(131, {2})), 0);
    EXPECT_EQ(t.Store<LanData>().Get().currentProtocol, 2);
    EXPECT_EQ(DecodeInto(t, Body(131, {3})), 0);  // only 1 and 2 are protocols
    EXPECT_EQ(t.Store<LanData>().Get().currentProtocol, 2);

    EXPECT_EQ(DecodeInto(t, Body(167, {1})), 0);
    EXPECT_TRUE(t.Core().hvExportLimitEnabled);
    EXPECT_EQ(DecodeInto(t, Body(167, {2})), 0);  // other values leave the flag
    EXPECT_TRUE(t.Core().hvExportLimitEnabled);
    EXPECT_EQ(DecodeInto(t, Body(167, {0})), 0);
    EXPECT_FALSE(t.Core().hvExportLimitEnabled);

    // Function 169 reads a big-endian signed 32-bit ratio, so FF FF FF FE gives -2. Two bytes are
    // too few and are rejected.
    EXPECT_EQ(DecodeInto(t, Body(169, {0xFF, 0xFF, 0xFF, 0xFE})), 0);
    EXPECT_EQ(t.Store<LanData>().Get().ptRatioText, "-2");
    EXPECT_EQ(DecodeInto(t, Body(169, {0x00, 0x01})), -1);
    EXPECT_EQ(t.Store<LanData>().Get().ptRatioText, "-2");

    // The relay decoder treats a switch byte of 1 as on, copies the contact byte, and reads
    // recovery as a signed big-endian 16-bit value, so 80 00 gives -32768. A two-byte reply on 171
    // is rejected.
    EXPECT_EQ(DecodeInto(t, Body(173, {7, 1, 0x80, 0x00, 0, 0, 0, 0})), 0);
    LanData d = t.Store<LanData>().Get();
    EXPECT_EQ(d.relaySwitch, 0);  // anything but 1 is off
    EXPECT_EQ(d.relayContact, 1);
    EXPECT_EQ(d.relayRecoveryText, "-32768");
    EXPECT_EQ(DecodeInto(t, Body(171, {1, 2})), -1);
    EXPECT_EQ(t.Store<LanData>().Get().relayRecoveryText, "-32768");
}

// Encode writes switch, contact, the recovery's high then low byte, and four zero bytes, eight
// bytes in all.
TEST(LanDecoders, RelayRecordLayout) {
    EXPECT_EQ(RelayRecord({true, 1, 0x1234}).Encode(), (Bytes{1, 1, 0x12, 0x34, 0, 0, 0, 0}));
    EXPECT_EQ(RelayRecord({false, 0, 10}).Encode(), (Bytes{0, 0, 0, 10, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace kelvora
