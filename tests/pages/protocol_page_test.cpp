// The protocol page against a real session and the simulator: the 30 bytes
// sent, the typed-number refusals, the two "off" buttons, the read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/requests_protocol.h"
#include "pages/settings/CAgreementSetDlg.h"
#include "sim/handlers_protocol.h"
#include "sim/value_cases.h"
#include "support/PageFixture.h"

namespace kelvora {
namespace {

using Dlg = CAgreementSetDlg;

// Index i of kOn and kOff is bit i of the switches byte the page sends: 0 IEC, 1 DERAVM, 2 MODBUS,
// 3 output control, 4 OVGR. So IEC, MODBUS and OVGR on give 0x15, and every switch but IEC gives
// 0x1E.
constexpr ControlId kOn[] = {Dlg::kIecOn, Dlg::kDeravmOn, Dlg::kModbusOn, Dlg::kOutputControlOn, Dlg::kOvgrOn};
constexpr ControlId kOff[] = {Dlg::kIecOff, Dlg::kDeravmOff, Dlg::kModbusOff, Dlg::kOutputControlOff, Dlg::kOvgrOff};
// The eight value edits in payload order: 1205-1208 are the four IEC values (1205 labelled Port 1,
// 1208 RTU2), 1209-1211 are COM1-COM3 and 1403 is COM4. Each goes as a big-endian 16-bit pair in
// bytes 2 to 17.
constexpr ControlId kEdits[] = {1205, 1206, 1207, 1208, 1209, 1210, 1211, 1403};

// Page fixture with a simulator session. Tests drive the fake view, then check the 0x52 set
// request, the answer to 0x53, the logged English and Chinese messages and the session store.
class ProtocolPage : public test::PageFixture<CAgreementSetDlg> {
public:
    void SetUp() override {
        // Keys in the first list come back as "text of KEY". The string holds the file's own
        // KEY=value lines, among them the %s refusal template that puts the edit's label first, as
        // in "Port 1: no number".
        WriteLanguage({"IDC_STATIC_IEC_START", "IDC_BUTTON_PROTOCOL_GET", "MSG_PROTOCOL_DERAVM_OFF_CLEARS"},
                      "MSG_NUMBER_REFUSED=%s: no number\nIDC_STATIC_IEC_PORT1=Port 1:\nIDC_STATIC_IEC_RTU2=RTU2:\n"
                      "IDC_STATIC_COM4_RTU=COM4-RTU:\n");
        ASSERT_TRUE(link.Connect());
        OpenPage();
        // Drops whatever connecting and opening sent, so Sent and SentFunctions see only what each
        // test's own presses cause.
        link.sim.ClearRequests();
    }
    // Chooses a switch's radio as the user would (the fake view keeps no groups).
    void Switch(int index, bool on) {
        // Both radios are set by hand, because setting only one could leave On and Off checked
        // together.
        view->SetCheck(kOn[index], on ? kChecked : kUnchecked);
        view->SetCheck(kOff[index], on ? kUnchecked : kChecked);
    }
    void AllSwitches(bool on) {
        for (int i = 0; i < 5; ++i) Switch(i, on);
    }
    void TypeAll(const std::vector<std::string>& texts) {
        // Texts go to kEdits in order, so at most eight may be given; a shorter list leaves the
        // remaining edits as they were.
        for (size_t i = 0; i < texts.size(); ++i) view->Type(kEdits[i], texts[i]);
    }
    Bytes SentPayload() {
        // Empty unless exactly one 0x52 request went out, so a test also fails when the page sends
        // twice or not at all.
        const auto sent = Sent(0x52);
        return sent.size() == 1 ? sent[0].payload : Bytes{};
    }
    static uint32_t Ip(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
        // Packs a.b.c.d with a in the top byte, e.g. Ip(10, 1, 2, 3) is 0x0A010203; the payload
        // carries the same address reversed as 03 02 01 0A.
        return (uint32_t{a} << 24) | (uint32_t{b} << 16) | (uint32_t{c} << 8) | d;
    }
};

TEST_F(ProtocolPage, StartsFromTheSessionAndRelabels) {
    // Nothing read yet: every switch off, every value 0.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(view->GetCheck(kOn[i]), kUnchecked) << i;
        EXPECT_EQ(view->GetCheck(kOff[i]), kChecked) << i;
    }
    for (ControlId id : kEdits) EXPECT_EQ(view->GetText(id), "0") << id;
    EXPECT_EQ(view->GetText(1313), "text of IDC_STATIC_IEC_START");
    EXPECT_EQ(view->GetText(1001), "text of IDC_BUTTON_PROTOCOL_GET");
    // Port 1: comes from the written language file rather than the "text of" list.
    EXPECT_EQ(view->GetText(1304), "Port 1:");
    EXPECT_EQ(view->GetText(1305), "Not found");  // a key this file lacks
    EXPECT_EQ(view->GetText(1306), "RTU1:");      // no key: the template's caption stays
    // Nothing went out after the clear in SetUp.
    EXPECT_TRUE(SentFunctions().empty());
}

TEST_F(ProtocolPage, AllOffAndEmptySendsThirtyZeroBytes) {
    AllSwitches(false);
    // Empty edits count as 0 instead of being refused.
    TypeAll({"", "", "", "", "", "", "", ""});
    Press(Dlg::kSetButton);
    // 30 bytes: byte 0, the switches byte, eight 16-bit values and three 4-byte addresses, all
    // zero here.
    EXPECT_EQ(SentPayload(), Bytes(30, 0x00));
    EXPECT_EQ(English(), std::vector<std::string>{"Set Successfully!"});
    EXPECT_EQ(Chinese(), std::vector<std::string>{"设置成功!"});
    // A successful set refreshes the main window once.
    EXPECT_EQ(mainWindow.refreshes, 1);
}

TEST_F(ProtocolPage, SetSendsSwitchesValuesAndReversedAddresses) {
    AllSwitches(false);
    Switch(0, true);  // IEC 60870-5-104
    Switch(2, true);  // MODBUS
    Switch(4, true);  // OVGR
    // " 1 " is accepted despite its spaces, and 65535 is the largest value that fits.
    TypeAll({"2404", " 1 ", "65535", "2", "11", "12", "13", "14"});
    view->SetAddress(Dlg::kTimingIp, Ip(10, 1, 2, 3));
    view->SetAddress(Dlg::kAgc1Ip, Ip(192, 168, 1, 20));
    // A cleared address goes as four zero bytes, the last four of the payload.
    view->ClearAddress(Dlg::kAgc2Ip);
    Press(Dlg::kSetButton);
    const Bytes expected{0x00, 0x15, 0x09, 0x64, 0x00, 0x01, 0xFF, 0xFF, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                         0x00, 0x00, 0x0E, 0x03, 0x02, 0x01, 0x0A, 0x14, 0x01, 0xA8, 0xC0, 0x00, 0x00, 0x00, 0x00};
    // DERAVM is off: COM1-COM3 go as 0, COM4 as typed.
    EXPECT_EQ(SentPayload(), expected);
    // After the set the page also rewrites the cleared COM edits to 0.
    for (ControlId id : {1209, 1210, 1211}) EXPECT_EQ(view->GetText(id), "0") << id;
    EXPECT_EQ(view->GetText(1403), "14");
    // The logger keeps them, and a read brings them back.
    const sim::ProtocolState logger = link.sim.State<sim::ProtocolState>();
    // 0x15 is bits 0, 2 and 4: IEC, MODBUS and OVGR.
    EXPECT_EQ(logger.switches, 0x15);
    EXPECT_EQ(logger.values[1], 1);
}

TEST_F(ProtocolPage, SwitchedOffIecClearsItsFourValuesWhateverWasTyped) {
    AllSwitches(true);
    Switch(0, false);
    // Texts that would be refused with IEC on: letters, a value above 65535 and a negative one.
    TypeAll({"abc", "99999", "-1", "", "1", "2", "3", "4"});
    Press(Dlg::kSetButton);
    const Bytes payload = SentPayload();
    ASSERT_EQ(payload.size(), 30u);
    // 0x1E sets every switch bit except bit 0.
    EXPECT_EQ(payload[1], 0x1E);
    EXPECT_EQ(Bytes(payload.begin() + 2, payload.begin() + 18),
              (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4}));
    for (ControlId id : {1205, 1206, 1207, 1208}) EXPECT_EQ(view->GetText(id), "0") << id;
    // No refusal message: the values of a switched-off protocol draw no refusal.
    EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(ProtocolPage, TypedValuesThatAreNoSixteenBitNumberAreRefused) {
    AllSwitches(true);
    TypeAll({"1", "2", "3", "4", "5", "6", "7", "8"});
    // Cases act in order on the same edits, and each also corrects the field the previous case
    // broke; the sixth, for example, sets 1205 back to 1. Refused cases expect an empty payload
    // and the message with the label in front, and only the last case is accepted.
    const test::TypedCase cases[] = {
        {{{1205, "abc"}}, Dlg::kSetButton, "Port 1: no number", 0x52, {}},
        {{{1205, "65536"}}, Dlg::kSetButton, "Port 1: no number", 0x52, {}},
        {{{1205, "-1"}}, Dlg::kSetButton, "Port 1: no number", 0x52, {}},
        {{{1205, "0x10"}}, Dlg::kSetButton, "Port 1: no number", 0x52, {}},
        {{{1205, "1.5"}}, Dlg::kSetButton, "Port 1: no number", 0x52, {}},
        {{{1205, "1"}, {1208, "70000"}}, Dlg::kSetButton, "RTU2: no number", 0x52, {}},
        {{{1208, "4"}, {1403, "4x"}}, Dlg::kSetButton, "COM4-RTU: no number", 0x52, {}},
        {{{1403, " 65535 "}, {1206, ""}}, Dlg::kSetButton, "", 0x52, {0x00, 0x1F, 0, 1, 0, 0, 0,    3,    0, 4,
                                                                      0,    5,    0, 6, 0, 7, 0xFF, 0xFF, 0, 0,
                                                                      0,    0,    0, 0, 0, 0, 0,    0,    0, 0}},
    };
    // In the accepted last case all switches are on (0x1F). 1206 left empty goes as 0 0, and "
    // 65535 " in COM4 goes as FF FF in bytes 16 and 17.
    ExpectTyped(cases);
    // Only the accepted case logs a message; refusals add none.
    EXPECT_EQ(English(), std::vector<std::string>{"Set Successfully!"});
}

TEST_F(ProtocolPage, DeravmOffButtonClearsAllFourComValuesAndKeepsOtherTyping) {
    AllSwitches(true);
    TypeAll({"2404", "1", "2405", "2", "11", "12", "13", "14"});
    Press(Dlg::kSetButton);
    // Confirms COM4 reached the store before the button is tested.
    ASSERT_EQ(S().Store<ProtocolSettings>().Get().values[protocol::kCom4Rtu], 14);
    view->Type(1206, "77");  // typed, not yet sent
    Switch(1, false);
    // Unlike Set, which sends COM4 as typed, the DERAVM off button also clears COM4, both in the
    // edits and in the store. It leaves the IEC edits alone.
    Press(Dlg::kDeravmOff);
    for (ControlId id : {1209, 1210, 1211, 1403}) EXPECT_EQ(view->GetText(id), "0") << id;
    EXPECT_EQ(view->GetText(1206), "77");
    const ProtocolSettings s = S().Store<ProtocolSettings>().Get();
    for (int k = protocol::kCom1Rtu; k <= protocol::kCom4Rtu; ++k) EXPECT_EQ(s.values[k], 0) << k;
    EXPECT_EQ(s.values[protocol::kIecPort1], 2404);

    // The IEC off button clears its four edits, including the unsent 77, even though the IEC radio
    // still shows On.
    Press(Dlg::kIecOff);
    for (ControlId id : {1205, 1206, 1207, 1208}) EXPECT_EQ(view->GetText(id), "0") << id;
    EXPECT_EQ(S().Store<ProtocolSettings>().Get().values[protocol::kIecPort1], 0);
    // The buttons only clear: nothing is sent, nothing logged.
    EXPECT_EQ(Sent(0x52).size(), 1u);
    EXPECT_EQ(English().size(), 1u);
}

// Set with DERAVM off sends COM1-COM3 as 0: typed values there are not lost
// without a word.
TEST_F(ProtocolPage, SetWithDeravmOffSaysWhichValuesItClears) {
    // DERAVM off with 13 typed for COM3: that nonzero value is what the warning is about.
    AllSwitches(true);
    Switch(1, false);
    TypeAll({"1", "2", "3", "4", "0", "", "13", "14"});
    Press(Dlg::kSetButton);
    // The warning comes with the send, not in place of it.
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"text of MSG_PROTOCOL_DERAVM_OFF_CLEARS"});
    ASSERT_EQ(Sent(0x52).size(), 1u);
    for (ControlId id : {1209, 1210, 1211}) EXPECT_EQ(view->GetText(id), "0") << id;
    // COM4 keeps 14, because Set clears only COM1-COM3.
    EXPECT_EQ(S().Store<ProtocolSettings>().Get().values[protocol::kCom4Rtu], 14);
    // Nothing but zeros there: nothing to say.
    Press(Dlg::kSetButton);
    EXPECT_EQ(MessageTexts().size(), 1u);
    // The second set still goes out.
    EXPECT_EQ(Sent(0x52).size(), 2u);
}

TEST_F(ProtocolPage, GetLoadsTheLoggerSettings) {
    // The simulator's state is what its 0x53 answer carries.
    link.sim.WithState<sim::ProtocolState>([](sim::ProtocolState& s) {
        s.switches = 0x0A;  // DERAVM, output control
        // 65535 checks that the top of the 16-bit range survives the read.
        s.values = {1, 2, 3, 4, 5, 6, 7, 65535};
        // Addresses are kept reversed: {3, 2, 1, 10} is shown as 10.1.2.3.
        s.reversedAddresses = {{{3, 2, 1, 10}, {1, 0, 0, 127}, {4, 3, 2, 1}}};
    });
    Press(Dlg::kGetButton);
    const std::vector<std::string> texts{"1", "2", "3", "4", "5", "6", "7", "65535"};
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(view->GetText(kEdits[i]), texts[i]) << kEdits[i];
    // 0x0A sets bits 1 and 3: DERAVM and output control.
    const bool on[] = {false, true, false, true, false};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(view->GetCheck(kOn[i]), on[i] ? kChecked : kUnchecked) << i;
        EXPECT_EQ(view->GetCheck(kOff[i]), on[i] ? kUnchecked : kChecked) << i;
    }
    EXPECT_EQ(view->Address(Dlg::kTimingIp), Ip(10, 1, 2, 3));
    EXPECT_EQ(view->Address(Dlg::kAgc1Ip), Ip(127, 0, 0, 1));
    EXPECT_EQ(view->Address(Dlg::kAgc2Ip), Ip(1, 2, 3, 4));
    EXPECT_EQ(English(), std::vector<std::string>{"Get Successfully!"});
    EXPECT_EQ(Chinese(), std::vector<std::string>{"获取成功!"});
}

// "agc2 ip" starting with 21 travels reversed, so its 21 ends the answer:
// it is loaded; the logger's one-byte refusal is still a failure.
TEST_F(ProtocolPage, GetLoadsAnAgc2AddressStartingWith21) {
    sim::ApplyValueCase(link.sim, sim::ValueCase::kNakTail);
    Press(Dlg::kGetButton);
    EXPECT_EQ(view->Address(Dlg::kAgc2Ip), Ip(21, 16, 1, 30));
    // The logger now refuses the get; the address loaded by the first get stays in place.
    Refuse(0x53);
    Press(Dlg::kGetButton);
    EXPECT_EQ(view->Address(Dlg::kAgc2Ip), Ip(21, 16, 1, 30));
    // One success, then one failure, in that order.
    EXPECT_EQ(English(), (std::vector<std::string>{"Get Successfully!", "Get unsuccessfully!"}));
    EXPECT_EQ(Chinese(), (std::vector<std::string>{"获取成功!", "获取失败!"}));
}

TEST_F(ProtocolPage, AnAnswerWithout010153FailsTheGetAndKeepsTheControls) {
    // Controls set beforehand show that a failed get leaves them untouched.
    TypeAll({"9", "9", "9", "9", "9", "9", "9", "9"});
    Switch(3, true);
    // A valid frame whose body does not start 01 01 53 (address byte 02).
    link.sim.ReplaceHandler(0x53, [](sim::HandlerContext& ctx) {
        // A 30-byte body of 0x01 bytes, with byte 2 then changed to 0x02.
        sim::Bytes frame = sim::BuildFrame(0x53, sim::Bytes(30, 0x01));
        frame[2] = 0x02;
        uint16_t sum = 0;
        // The checksum is recomputed as a 16-bit sum of bytes 2 to the third-last and stored high
        // byte first. Only the changed address byte then sets this frame apart from a valid
        // answer.
        for (size_t i = 2; i < frame.size() - 2; ++i) sum = static_cast<uint16_t>(sum + frame[i]);
        frame[frame.size() - 2] = static_cast<uint8_t>(sum >> 8);
        frame[frame.size() - 1] = static_cast<uint8_t>(sum);
        ctx.ReplyFrame(frame);
    });
    Press(Dlg::kGetButton);
    for (ControlId id : kEdits) EXPECT_EQ(view->GetText(id), "9") << id;
    EXPECT_EQ(view->GetCheck(Dlg::kOutputControlOn), kChecked);
    // The store keeps its default settings; nothing from the answer was taken in.
    EXPECT_EQ(S().Store<ProtocolSettings>().Get(), ProtocolSettings{});
    EXPECT_EQ(English(), std::vector<std::string>{"Get unsuccessfully!"});
    EXPECT_EQ(Chinese(), std::vector<std::string>{"获取失败!"});
}

TEST_F(ProtocolPage, RefusedSetLogsTheFailurePair) {
    // The logger refuses 0x52, yet the request is still sent once and the failure pair is logged.
    Refuse(0x52);
    Press(Dlg::kSetButton);
    EXPECT_EQ(Sent(0x52).size(), 1u);
    EXPECT_EQ(English(), std::vector<std::string>{"Set unsuccessfully!"});
    EXPECT_EQ(Chinese(), std::vector<std::string>{"设置失败!"});
}

}  // namespace
}  // namespace kelvora
