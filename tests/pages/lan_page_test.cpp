// The LAN page against a real session and the simulator: the bytes sent, the
// event pairs logged, the message boxes shown, the controls it drives.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "link/requests_lan.h"
#include "pages/settings/CLANDialog.h"
#include "pages/settings/connection_notice.h"
#include "pages/settings/lan_dialogs.h"
#include "support/PageFixture.h"

namespace kelvora {
namespace {

// The four export switches; the guards below send DRED as function 51, RCR as 40 and ARCB as 64.
constexpr ControlId kDred = 1095, kArcb = 1096, kHv = 1097, kRcr = 1251;
// The IP box, its label, Scan and Connect: usable whatever the connection or DHCP.
constexpr ControlId kAlwaysUsable[] = {1151, 1071, 1184, 1186};

class LanPage : public test::PageFixture<CLANDialog> {
public:
    // Version 0 unless a subclass passes another, as LanPageV5 does with 5.
    explicit LanPage(int version = 0) : PageFixture(version) {}

    void SetUp() override {
        WriteLanguage(
            {"MSG_HARVO_CONNECT", "MSG_SUPPORT_DRED", "MSG_SUPPORT_RCR", "MSG_GET_RCR_FAIL", "MSG_RCR_OPEN",
             "MSG_GET_CAPACITY_FAIL", "MSG_TOTAL_CAPACITY_ZERO", "MSG_RATIO_CT_ZERO", "IDC_STATIC_LAN_IP",
             "IDC_BUTTON_SMS_SET", "IDC_STATIC_PORT1_NUM", "IDC_STATIC_COMFIRM_INFO_MODBUS", "MSG_RELAY_CHOOSE"},
            "IDC_CHECK_PORT2=COM2\nIDC_STATIC_LAN_POWER_LIMIT=Power Limit\nIDC_STATIC_LAN_INSTALL_CAPACITY=Total "
            "Capacity\n"
            "IDC_STATIC_SCB_CONFIGURATION_DEVICE_COUNT=Device Count:\nIDC_STATIC_RECOVERY_TIME=Recovery Time\n"
            "IDC_STATIC_LAN_METER_CURRENT_RATE=Meter CT Ratio\nMSG_NUMBER_REFUSED=%s: no number\n"
            "MSG_LIMIT_ABOVE_CAPACITY=%s: above capacity\n");
        // The simulator's serial matches kGoodSerial, so guard cases that don't set their own
        // serial pass the serial check.
        link.sim.SetSerial("2401ABCD00000001");
        // Stub pages in the Power and Environment slots record every message the LAN page sends
        // them in received.
        context.windows.Register(PageSlot::Power, &power);
        context.windows.Register(PageSlot::Environment, &environment);
        OpenPage();
    }

    // Connects, lets the page load what the connection thread read, runs one
    // connected tick (which enables the groups) and starts every test from a
    // clean record.
    void Connect() {
        ASSERT_TRUE(link.Connect());
        // Pump returns how many posted tasks it ran; waiting for more than zero means the
        // connection thread's load has reached this thread.
        ASSERT_TRUE(test::WaitUntil([&] { return dispatcher.Pump() > 0; }));
        Tick();
        app.ClearEvents();
        link.sim.ClearRequests();
        power.received.clear();
        environment.received.clear();
    }

    // One tick of the connection watch, with the answers of its queries
    // handed back to this (the user-interface) thread.
    void Tick() {
        page->OnTimer(CLANDialog::kPollTimer);
        // The watch's queries run off this thread, so the test keeps pumping until WatchRunning
        // turns false.
        ASSERT_TRUE(test::WaitUntil([&] {
            dispatcher.Pump();
            return !page->WatchRunning();
        }));
    }
    // Changes the simulated logger's state directly, without going through a request.
    void SetLogger(const std::function<void(sim::CoreState&)>& change) {
        link.sim.WithState<sim::CoreState>([&](sim::CoreState& s) {
            change(s);
            return 0;
        });
    }

    test::PageStub power, environment;
};

class LanPageV5 : public LanPage {
public:
    LanPageV5() : LanPage(5) {}
};

// ---------------------------------------------------------------- export guards

struct GuardCase {
    const char* name;
    ControlId box;
    std::string serial;                     // as the session knows it
    std::function<void(LanPage&)> arrange;  // logger state or faults
    const char* message;                    // key of the box shown, or null
    uint8_t setFunction;
    bool sent;
    // boxAfter is the check state the box must show after the press; when the action is refused,
    // the click is undone.
    int boxAfter;
};

class LanGuards : public LanPage, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(LanGuards, RefuseLocallyOrSwitch) {
    const GuardCase& c = GetParam();
    Connect();
    S().SetSerialNumber(c.serial);
    if (c.arrange) c.arrange(*this);
    Press(c.box);
    if (c.message) {
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{std::string("text of ") + c.message});
    } else {
        EXPECT_TRUE(MessageTexts().empty());
    }
    EXPECT_EQ(Sent(c.setFunction).size(), c.sent ? 1u : 0u);
    if (c.sent) {
        // Turning a switch on sends the single byte 1; the close path sends 2 (see the DRED test
        // below).
        EXPECT_EQ(Sent(c.setFunction)[0].payload, Bytes{1});
    }
    EXPECT_EQ(view->GetCheck(c.box), c.boxAfter);
}

const std::string kGoodSerial = "2401ABCD00000001";

std::string GuardName(const ::testing::TestParamInfo<GuardCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    Lan, LanGuards,
    ::testing::Values(
        GuardCase{"DredNoSerial", kDred, "", nullptr, "MSG_HARVO_CONNECT", 51, false, kUnchecked},
        GuardCase{"RcrNoSerial", kRcr, "", nullptr, "MSG_HARVO_CONNECT", 40, false, kUnchecked},
        GuardCase{"ArcbNoSerial", kArcb, "", nullptr, "MSG_HARVO_CONNECT", 64, false, kUnchecked},
        GuardCase{"DredSerial23", kDred, "2399ABCD00000001", nullptr, "MSG_SUPPORT_DRED", 51, false, kUnchecked},
        GuardCase{"RcrSerial23", kRcr, "2399ABCD00000001", nullptr, "MSG_SUPPORT_RCR", 40, false, kUnchecked},
        GuardCase{"DredSerialLetter", kDred, "HV12345678901234", nullptr, "MSG_SUPPORT_DRED", 51, false, kUnchecked},
        GuardCase{"RcrSerialLetter", kRcr, "HV12345678901234", nullptr, "MSG_SUPPORT_RCR", 40, false, kUnchecked},
        // ARCB has no serial-number threshold.
        GuardCase{"ArcbSerial23", kArcb, "2399ABCD00000001", nullptr, nullptr, 64, true, kChecked},
        GuardCase{"DredWhileRcrOn", kDred, kGoodSerial,
                  [](LanPage& fixture) { fixture.SetLogger([](sim::CoreState& s) { s.exportMode = 8; }); },
                  "MSG_RCR_OPEN", 51, false, kUnchecked},
        GuardCase{"ArcbWhileRcrOn", kArcb, kGoodSerial,
                  [](LanPage& fixture) { fixture.SetLogger([](sim::CoreState& s) { s.exportMode = 8; }); }, nullptr, 64,
                  true, kChecked},
        GuardCase{"RcrWhileDredOn", kRcr, kGoodSerial,
                  [](LanPage& fixture) { fixture.SetLogger([](sim::CoreState& s) { s.exportMode = 2; }); }, nullptr, 40,
                  true, kChecked},
        GuardCase{"DredStateUnreadable", kDred, kGoodSerial, [](LanPage& fixture) { fixture.Refuse(52); },
                  "MSG_GET_RCR_FAIL", 51, false, kUnchecked},
        GuardCase{"DredCapacityUnreadable", kDred, kGoodSerial, [](LanPage& fixture) { fixture.Refuse(67); },
                  "MSG_GET_CAPACITY_FAIL", 51, false, kUnchecked},
        GuardCase{"ArcbCapacityUnreadable", kArcb, kGoodSerial, [](LanPage& fixture) { fixture.Refuse(67); },
                  "MSG_GET_CAPACITY_FAIL", 64, false, kUnchecked},
        GuardCase{"DredCapacityZero", kDred, kGoodSerial,
                  [](LanPage& fixture) { fixture.SetLogger([](sim::CoreState& s) { s.capacityW = 0; }); },
                  "MSG_TOTAL_CAPACITY_ZERO", 51, false, kUnchecked},
        GuardCase{"ArcbCapacityZero", kArcb, kGoodSerial,
                  [](LanPage& fixture) { fixture.SetLogger([](sim::CoreState& s) { s.capacityW = 0; }); },
                  "MSG_TOTAL_CAPACITY_ZERO", 64, false, kUnchecked},
        GuardCase{"DredCtZero", kDred, kGoodSerial,
                  [](LanPage& fixture) { fixture.SetLogger([](sim::CoreState& s) { s.ctRatio = 0; }); },
                  "MSG_RATIO_CT_ZERO", 51, false, kUnchecked},
        GuardCase{"ArcbCtZero", kArcb, kGoodSerial,
                  [](LanPage& fixture) { fixture.SetLogger([](sim::CoreState& s) { s.ctRatio = 0; }); },
                  "MSG_RATIO_CT_ZERO", 64, false, kUnchecked},
        GuardCase{"DredAccepted", kDred, kGoodSerial, nullptr, nullptr, 51, true, kChecked},
        GuardCase{"RcrAccepted", kRcr, kGoodSerial, nullptr, nullptr, 40, true, kChecked}),
    GuardName);

TEST_F(LanPage, DredOnShowsTheLoggerValuesAndTheRealtimeGroupThenOffHidesIt) {
    Connect();
    EXPECT_FALSE(view->IsShown(1193));
    Press(kDred);
    // The simulator's 30000 W capacity shows in kW with three decimals; the CT ratio shows as 100.
    EXPECT_EQ(view->GetText(1074), "30.000");  // the simulator's 30000 W
    EXPECT_EQ(view->GetText(1181), "100");
    EXPECT_TRUE(S().Core().dredEnabled);
    EXPECT_TRUE(view->IsShown(1193));
    EXPECT_TRUE(view->IsShown(1131));
    // Opening DRED sends one message to the Power page stub.
    EXPECT_EQ(power.received, (std::vector<std::vector<int>>{{1225, 3, 0}}));
    Press(kDred);
    EXPECT_EQ(view->GetCheck(kDred), kUnchecked);
    EXPECT_FALSE(S().Core().dredEnabled);
    EXPECT_FALSE(view->IsShown(1193));
    EXPECT_EQ(Sent(51).back().payload, Bytes{2});
    EXPECT_EQ(English(),
              (std::vector<std::string>{"Open DRED Function Successfully!(Only for Australia and New Zealand)",
                                        "Close DRED Function Successfully!"}));
    EXPECT_EQ(Chinese(), (std::vector<std::string>{"打开DRED功能成功!(仅适用澳大利亚和新西兰)", "关闭DRED功能成功!"}));
}

TEST_F(LanPage, AFailedCloseKeepsTheFlagAndTheBox) {
    Connect();
    S().UpdateCore([](CoreData& c) { c.arcbEnabled = true; });
    view->SetCheck(kArcb, kChecked);
    // With function 64 refused, closing ARCB keeps both the session flag and the tick: the page
    // puts back the box state the click changed.
    Refuse(64);
    Press(kArcb);
    EXPECT_EQ(view->GetCheck(kArcb), kChecked);
    EXPECT_TRUE(S().Core().arcbEnabled);
    EXPECT_EQ(English(), std::vector<std::string>{"Close ARCB Function Unsuccessfully!"});
}

TEST_F(LanPage, HighVoltageSwitchClosesWithZeroAndUnticksDred) {
    Connect();
    Press(kHv);
    EXPECT_TRUE(view->IsShown(1108));
    view->SetCheck(kDred, kChecked);
    S().UpdateCore([](CoreData& c) { c.dredEnabled = true; });
    Press(kHv);
    // The HV switch sends 1 to open and 0 to close on function 166; closing also unticks DRED.
    ASSERT_EQ(Sent(166).size(), 2u);
    EXPECT_EQ(Sent(166)[0].payload, Bytes{1});
    EXPECT_EQ(Sent(166)[1].payload, Bytes{0});
    EXPECT_EQ(view->GetCheck(kDred), kUnchecked);
    EXPECT_EQ(view->GetCheck(kHv), kUnchecked);  // the box keeps the click
    EXPECT_FALSE(view->IsShown(1108));
    EXPECT_EQ(English(), (std::vector<std::string>{"Open High voltage export power limit Function Successfully!",
                                                   "Close HIGH_TPRESSURE_BACKFLOW Function Successfully!"}));
}

// ---------------------------------------------------------------- capacity, CT, PT

struct CapacityCase {
    const char* capacity;
    const char* limit;
    ControlId typeRadio;  // 0: OK without a choice
    bool sent;
    Bytes payload;
};

TEST_F(LanPage, CapacityAndLimitGoOutInWattsWithTheInverterType) {
    Connect();
    const CapacityCase cases[] = {
        {"1.005", "1", 1269, true, {0x00, 0x00, 0x03, 0xEC, 0x00, 0x00, 0x03, 0xE8, 2}},  // 1004 W
        {"10", "-1.5", 1267, true, {0x00, 0x00, 0x27, 0x10, 0xFF, 0xFF, 0xFA, 0x24, 1}},  // 10000 W, -1500 W
        {"0.0000011", "0", 1267, true, {0, 0, 0, 0, 0, 0, 0, 0, 1}},
        // A limit equal to the capacity is a limit.
        {"30.1", "30.1", 1267, true, {0x00, 0x00, 0x75, 0x94, 0x00, 0x00, 0x75, 0x94, 1}},
        {"10", "5", 0, false, {}},
    };
    for (const CapacityCase& c : cases) {
        SCOPED_TRACE(c.capacity);
        link.sim.ClearRequests();
        view->Type(1074, c.capacity);
        view->Type(1259, c.limit);
        // The answer is registered before the press that opens the inverter-type dialog; in the
        // last case OK is clicked with no type chosen, so nothing is sent.
        modals.Answer(CConfigInverter::kTemplateId, [&](test::FakePageView& v) {
            if (c.typeRadio) v.Click(c.typeRadio);
            v.Click(1186);
        });
        Press(1266);
        ASSERT_EQ(Sent(66).size(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_EQ(Sent(66)[0].payload, c.payload);
            EXPECT_EQ(S().Core().capacityTexts[0], c.capacity);
            EXPECT_EQ(app.englishEvents().back().text, "Set Install Capacity And UpperPower Successfully!");
        }
    }
    // One success event for each of the four cases that sent.
    EXPECT_EQ(app.englishEvents().size(), 4u);
}

TEST_F(LanPage, CapacityRefusalsAndEscapeSendNothing) {
    Connect();
    view->Type(1074, "0.000001");
    // A capacity of 0.000001 is refused as zero before the type dialog opens, which is why that
    // dialog shows only once below.
    Press(1266);
    view->Type(1074, "5");
    view->Type(1259, "1");
    // Escape in the type dialog ends it without sending anything.
    modals.Answer(CConfigInverter::kTemplateId, [](test::FakePageView& v) { v.PressEscape(); });
    Press(1266);
    view->Type(1181, "0");
    Press(1183);
    // A PT ratio of -3 gets the same zero refusal as a CT ratio of 0.
    view->Type(1191, "-3");
    Press(1194);
    EXPECT_EQ(MessageTexts(),
              (std::vector<std::string>{"The Install Capacity Cannot be Zero", "The Ratio of CT Cannot be Zero",
                                        "The Ratio of PT Cannot be Zero"}));
    EXPECT_EQ(modals.Shown(), std::vector<int>{CConfigInverter::kTemplateId});
    EXPECT_TRUE(SentFunctions().empty());
    EXPECT_TRUE(English().empty());
}

TEST_F(LanPage, CapacityFailureHasItsOwnText) {
    Connect();
    Refuse(66);
    view->Type(1074, "3");
    view->Type(1259, "1");
    modals.Answer(CConfigInverter::kTemplateId, [](test::FakePageView& v) {
        v.Click(1267);
        v.Click(1186);
    });
    Press(1266);
    EXPECT_EQ(English(), std::vector<std::string>{"Set  Install Capacity And UpperPower Unsuccessfully!"});
}

TEST_F(LanPage, RatiosAreSetAndReadBack) {
    Connect();
    view->Type(1181, "150");
    Press(1183);
    view->Type(1191, "35");
    Press(1194);
    view->SetText(1181, "");
    view->SetText(1191, "");
    // With function 167 refused, the read button still reloads the CT and PT ratios; that failure
    // is logged under its own text between the two successes.
    Refuse(167);
    Press(1256);
    EXPECT_EQ(view->GetText(1181), "150");
    EXPECT_EQ(view->GetText(1191), "35");
    EXPECT_EQ(English(), (std::vector<std::string>{
                             "Set Ratio of CT Successfully!", "Set Ratio of PT Successfully!", "Get Data Successfully!",
                             "Get HIGH_TPRESSURE_BACKFLOW unsuccessfully!", "Get PT Successfully!"}));
}

// After a restore the page shows what the logger has, not what was typed or
// set before: the restored groups are read again, the others left alone.
TEST_F(LanPage, RestoredGroupsAreReadAgain) {
    Connect();
    view->Type(1181, "150");
    Press(1183);
    SetLogger([](sim::CoreState& s) {
        s.ctRatio = 120;
        s.dns = {8, 8, 8, 8};
    });
    link.sim.ClearRequests();
    // A restore naming none of this page's groups sends nothing and leaves the typed 150 in place.
    context.windows.TellGroupsRestored({"power_settings_unrelated"});
    EXPECT_TRUE(SentFunctions().empty());
    EXPECT_EQ(view->GetText(1181), "150");

    // Restoring export_control and lan reads each once more (0x43 and 0x1F), replacing the typed
    // 150 with the logger's 120 and loading the DNS box.
    context.windows.TellGroupsRestored({"export_control", "lan"});
    EXPECT_EQ(view->GetText(1181), "120");
    EXPECT_EQ(view->Address(1156), 0x08080808u);
    EXPECT_EQ(Sent(0x43).size(), 1u);
    EXPECT_EQ(Sent(0x1F).size(), 1u);
}

// ---------------------------------------------------------------- ports, SCB, relays

TEST_F(LanPage, PortAmountsAboveTwentyAreRefused) {
    Connect();
    view->Click(1230);
    view->Type(1206, "21");
    Press(1228);
    // 21 inverters on a port is refused before anything is sent.
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"每个端口最多可以设置20台逆变器！"});
    EXPECT_TRUE(Sent(33).empty());

    view->Type(1206, "20");
    view->Click(1231);
    view->Type(1207, "3");
    view->Type(1205, "9");  // port 1 not ticked: not sent
    Press(1228);
    ASSERT_EQ(Sent(33).size(), 1u);
    // The payload reads as a (ticked, amount) pair per port: port 1 unticked gives 0,0 even with 9
    // typed, port 2 gives 1,20 and port 3 gives 1,3.
    EXPECT_EQ(Sent(33)[0].payload, (Bytes{0, 0, 1, 20, 1, 3}));
    EXPECT_EQ(English(), std::vector<std::string>{"Set Inverter Number Successfully!"});
}

// Typed numbers that are no number or do not fit their field (one byte for
// the amounts, 16 bits for the recovery time, 32 bits for ratios and watts)
// are refused by a message naming the field, and nothing is sent. The
// recovery time is read back as a signed 16-bit number, so a value beyond
// that is refused rather than cut to its low 16 bits and read back as
// another number (65535 as -1, 65536 as 0).
TEST_F(LanPage, TypedTextsThatAreNoNumberOrDoNotFitSendNothing) {
    Connect();
    // COM2 and the RPR relay are set up first, so that the port and relay cases which pass have
    // something valid to send.
    view->Click(1230);  // COM2 ticked
    Press(1408);        // RPR chosen
    view->SetCheck(1409, kUnchecked);
    view->SetCheck(1410, kIndeterminate);
    // Each case gives the edits to type, the button to press, the refusal text ("" when sent), the
    // function and the expected payload.
    const test::TypedCase cases[] = {
        {{{1206, "276"}}, 1228, "COM2: no number", 33, {}},  // one byte would carry 20
        {{{1206, "-1"}}, 1228, "COM2: no number", 33, {}},
        {{{1206, ""}}, 1228, "COM2: no number", 33, {}},
        {{{1206, "0x10"}}, 1228, "COM2: no number", 33, {}},
        {{{1206, " 7 "}}, 1228, "", 33, {0, 0, 1, 7, 0, 0}},
        {{{1076, "256"}, {1500, "1"}}, 1185, "Device Count: no number", 33, {}},
        {{{1076, "abc"}, {1500, "1"}}, 1185, "Device Count: no number", 33, {}},
        {{{1411, "65536"}}, 1240, "Recovery Time: no number", 172, {}},
        {{{1411, "65535"}}, 1240, "Recovery Time: no number", 172, {}},
        {{{1411, "32768"}}, 1240, "Recovery Time: no number", 172, {}},
        {{{1411, "-32769"}}, 1240, "Recovery Time: no number", 172, {}},
        {{{1411, "1.5"}}, 1240, "Recovery Time: no number", 172, {}},
        {{{1411, ""}}, 1240, "Recovery Time: no number", 172, {}},
        {{{1411, "32767"}}, 1240, "", 172, {0, 0, 0x7F, 0xFF, 0, 0, 0, 0}},
        {{{1411, "-1"}}, 1240, "", 172, {0, 0, 0xFF, 0xFF, 0, 0, 0, 0}},
        {{{1411, "-32768"}}, 1240, "", 172, {0, 0, 0x80, 0x00, 0, 0, 0, 0}},
        {{{1181, "2147483648"}}, 1183, "Meter CT Ratio: no number", 29, {}},
        {{{1181, "12abc"}}, 1183, "Meter CT Ratio: no number", 29, {}},
        {{{1074, "5"}, {1259, ""}}, 1266, "Power Limit: no number", 66, {}},
        // A capacity that is not a number, or more watts than the request
        // carries, went out as 0 W or 2147483647 W.
        {{{1074, "nan"}, {1259, "1"}}, 1266, "Total Capacity: no number", 66, {}},
        {{{1074, "inf"}, {1259, "1"}}, 1266, "Total Capacity: no number", 66, {}},
        {{{1074, "2147484"}, {1259, "1"}}, 1266, "Total Capacity: no number", 66, {}},
        {{{1074, "5"}, {1259, "3000000"}}, 1266, "Power Limit: no number", 66, {}},
        // 2527 typed for 25.27 against 30 kW installed.
        {{{1074, "30"}, {1259, "2527"}}, 1266, "Power Limit: above capacity", 66, {}},
        {{{1074, "30"}, {1259, "30.001"}}, 1266, "Power Limit: above capacity", 66, {}},
    };
    ExpectTyped(cases);
    EXPECT_TRUE(modals.Shown().empty());
    // One port send, then a set and read-back of RPR for each of the three accepted recovery
    // times.
    EXPECT_EQ(English(),
              (std::vector<std::string>{"Set Inverter Number Successfully!", "Set RPR Successfully!",
                                        "Get RPR Successfully!", "Set RPR Successfully!", "Get RPR Successfully!",
                                        "Set RPR Successfully!", "Get RPR Successfully!"}));
    // What was sent is what the logger reports back.
    EXPECT_EQ(view->GetText(1411), "-32768");
}

TEST_F(LanPage, ScbParametersAreSetAndReadOnVersionZero) {
    Connect();
    view->Type(1076, "12");
    view->Type(1500, "7");
    Press(1185);
    ASSERT_EQ(Sent(33).size(), 1u);
    // As with the ports, a (flag, value) pair for each of the two fields: 12 and 7.
    EXPECT_EQ(Sent(33)[0].payload, (Bytes{1, 12, 1, 7}));
    view->SetText(1076, "");
    // Emptying the field and pressing read shows the values the logger holds.
    Press(1187);
    EXPECT_EQ(view->GetText(1076), "12");
    EXPECT_EQ(view->GetText(1500), "7");
}

TEST_F(LanPageV5, ScbParametersUseFunction37) {
    Connect();
    view->Type(1076, "3");
    view->Type(1500, "4");
    Press(1185);
    // Version 5 sends the same payload on function 37 instead of 33, under its own success text.
    EXPECT_TRUE(Sent(33).empty());
    ASSERT_EQ(Sent(37).size(), 1u);
    EXPECT_EQ(Sent(37)[0].payload, (Bytes{1, 3, 1, 4}));
    EXPECT_EQ(English(), std::vector<std::string>{"Set PLC parameters Successfully!"});
}

TEST_F(LanPage, RelaySetWritesThenReadsBack) {
    Connect();
    Press(1407);  // OVGR
    view->SetCheck(1409, kChecked);
    view->SetCheck(1410, kChecked);
    view->Type(1411, "-1");
    Press(1240);
    // Set is function 170 and the read-back is 171, always in that order.
    EXPECT_EQ(SentFunctions(), (std::vector<uint8_t>{170, 171}));
    EXPECT_EQ(Sent(170)[0].payload, (Bytes{1, 2, 0xFF, 0xFF, 0, 0, 0, 0}));
    EXPECT_EQ(view->GetText(1411), "-1");
    EXPECT_EQ(view->GetCheck(1409), kChecked);
    EXPECT_EQ(view->GetCheck(1410), kChecked);
    EXPECT_EQ(English(), (std::vector<std::string>{"Set OVGR Successfully!", "Get OVGR Successfully!"}));

    // The RPR relay starts normally closed... as the simulator's factory value.
    link.sim.ClearRequests();
    Press(1408);
    view->SetCheck(1407, kUnchecked);
    view->SetCheck(1410, kIndeterminate);
    view->Type(1411, "10");
    Press(1240);
    // The RPR relay uses function 172; the third state of 1410 survives the read-back.
    EXPECT_EQ(Sent(172)[0].payload, (Bytes{1, 0, 0, 10, 0, 0, 0, 0}));
    EXPECT_EQ(view->GetCheck(1410), kIndeterminate);
    EXPECT_EQ(view->GetText(1411), "10");
}

TEST_F(LanPage, RelayButtonsWithoutAChoiceSayWhichToChoose) {
    Connect();
    Press(1000);
    // Without a relay chosen, both buttons show the choose message and send nothing.
    Press(1240);
    EXPECT_TRUE(SentFunctions().empty());
    EXPECT_TRUE(English().empty());
    EXPECT_EQ(MessageTexts(), std::vector<std::string>(2, "text of MSG_RELAY_CHOOSE"));
}

TEST_F(LanPage, CancelledProtocolChangeSendsNothing) {
    Connect();
    // Cancelling the confirmation leaves ReconnectAfterProtocol false, so no reconnect is
    // arranged.
    modals.AnswerWith(CComfirmDialog::kTemplateId, kIdCancel);
    Press(1189);
    EXPECT_TRUE(SentFunctions().empty());
    EXPECT_TRUE(English().empty());
    EXPECT_FALSE(page->ReconnectAfterProtocol());
}

TEST_F(LanPageV5, ProtocolChangeWaitsInTheWaitDialogUntilTheLoggerIsBack) {
    Connect();
    // The second tick reads the logger's protocol, 1, into LanData.
    Tick();  // learns the protocol (1)
    EXPECT_EQ(S().Store<LanData>().Get().currentProtocol, 1);
    std::string question;
    // The confirmation's question text is captured, and control 123 accepts it.
    modals.Answer(CComfirmDialog::kTemplateId, [&](test::FakePageView& v) {
        question = v.GetText(125);
        v.Click(123);
    });
    bool disconnectedWhenShown = false;
    // Dialog 120 is the wait dialog. It finds the session already disconnected, then ticks its own
    // timer until it ends, which is once the logger is back.
    modals.Answer(120, [&](test::FakePageView& v) {
        disconnectedWhenShown = S().GetConnectionState() == kDisconnected;
        Page* wait = v.AttachedPage();
        ASSERT_TRUE(test::WaitUntil([&] {
            wait->OnTimer(1);
            return v.EndResult().has_value();
        }));
    });
    Press(1189);
    EXPECT_EQ(question, "text of IDC_STATIC_COMFIRM_INFO_MODBUS");  // the logger speaks protocol 1
    EXPECT_TRUE(disconnectedWhenShown);
    EXPECT_EQ(modals.Shown(), (std::vector<int>{CComfirmDialog::kTemplateId, 120}));
    ASSERT_EQ(Sent(130).size(), 1u);
    // Switching from protocol 1 sends 2 on function 130, followed by a new connection.
    EXPECT_EQ(Sent(130)[0].payload, Bytes{2});
    EXPECT_EQ(S().GetConnectionState(), kConnected);
    EXPECT_GE(link.sim.Connections(), 2);
    EXPECT_EQ(English(), std::vector<std::string>{"Set Modbus Protocol Successfully!"});
    EXPECT_EQ(Chinese(), std::vector<std::string>{"设置Modbus协议成功。"});
}

// ---------------------------------------------------------------- connection watch

constexpr ControlId kGroupSample[] = {1155, 1153, 1154, 1156, 1132, 1229, 1205, 1228, 1117, 1131};

TEST_F(LanPage, TimerDisablesGroupsWhileDisconnectedAndReportsTheFailureOnce) {
    // Nothing tried yet: no advice about the PC's address.
    Tick();
    EXPECT_TRUE(English().empty());
    // Attempts that really fail (nothing listens on port 1).
    S().SetPort(1);
    S().StartScanThread();
    ASSERT_TRUE(test::WaitUntil([&] { return S().ConnectAttempt() >= 2; }));
    // Two ticks, one notice: the shared flag stops a repeat. The groups go disabled, while the IP
    // box, its label, Scan and Connect stay usable.
    Tick();
    Tick();
    for (ControlId id : kGroupSample) EXPECT_FALSE(view->IsEnabled(id)) << id;
    for (ControlId id : kAlwaysUsable) EXPECT_TRUE(view->IsEnabled(id)) << id;
    ASSERT_EQ(English().size(), 1u);
    EXPECT_EQ(English()[0], CLANDialog::ConnectionFailureNotice(S().IpAddress(), 1).first);
    EXPECT_NE(English()[0].find(S().IpAddress() + " port 1."), std::string::npos) << English()[0];
    // While disconnected, the Power and Environment stubs receive their disconnected states.
    EXPECT_EQ(power.received[0], (std::vector<int>{1225, 1, 0}));
    EXPECT_EQ(environment.received[0], (std::vector<int>{1228, 0, 0}));
    // The flag makes the next connected tick reload the IP box, which is why the box cleared below
    // is filled again.
    EXPECT_TRUE(page->ReloadAddresses());

    S().SetPort(link.sim.Port());  // the next attempt finds the logger
    ASSERT_TRUE(link.Connect());
    ASSERT_TRUE(test::WaitUntil([&] { return dispatcher.Pump() > 0; }));
    view->ClearAddress(1151);
    Tick();
    for (ControlId id : kGroupSample) EXPECT_TRUE(view->IsEnabled(id)) << id;
    EXPECT_EQ(mainWindow.clears, 1);
    // The list was cleared before the clock notice of this connection went in.
    ASSERT_EQ(English().size(), 1u);
    EXPECT_EQ(English()[0].rfind("Set time of DataLogger successfully", 0), 0u);
    EXPECT_EQ(view->Address(1151), 0xC0A801C8u);  // 192.168.1.200
    EXPECT_FALSE(page->ReloadAddresses());
    Tick();
    // A second connected tick neither clears the list again nor resends anything, and the
    // Environment page gets its connected state.
    EXPECT_EQ(mainWindow.clears, 1);
    EXPECT_EQ(environment.received.back(), (std::vector<int>{1228, 1, 0}));
}

TEST_F(LanPage, ConnectedTickSendsTwoQueriesAndTheInterlock) {
    Connect();
    SetLogger([](sim::CoreState& s) { s.exportMode = 2; });  // DRED on
    Tick();
    // Version 0 queries the export state (52) and then 83; with DRED on, three messages reach the
    // Power page.
    EXPECT_EQ(SentFunctions(), (std::vector<uint8_t>{52, 83}));
    EXPECT_EQ(power.received, (std::vector<std::vector<int>>{{1225, 1, 1}, {1225, 3, 0}, {1225, 0, 0}}));

    power.received.clear();
    SetLogger([](sim::CoreState& s) { s.exportMode = 16; });  // compensation on
    Tick();
    EXPECT_EQ(power.received, (std::vector<std::vector<int>>{{1225, 1, 1}, {1225, 3, 1}, {1225, 0, 1}}));
}

// A silent logger must not hold the window: the tick returns with its queries
// still out, and ticks meanwhile send nothing more.
TEST_F(LanPage, ConnectedTickWaitsForTheLoggerOffTheWindowThread) {
    Connect();
    S().UpdateCore([](CoreData& c) { c.dredEnabled = true; });
    // NoAnswer(1) leaves the first query of function 52 unanswered, so the tick returns with its
    // work still running.
    link.sim.InjectFault(52, sim::Fault::NoAnswer(1));
    page->OnTimer(CLANDialog::kPollTimer);
    EXPECT_TRUE(page->WatchRunning());
    EXPECT_TRUE(power.received.empty());  // nothing of the tick ran yet
    // A tick during a running watch sends nothing: only one request of function 52 is counted.
    page->OnTimer(CLANDialog::kPollTimer);
    ASSERT_TRUE(test::WaitUntil([&] {
        dispatcher.Pump();
        return !page->WatchRunning();
    }));
    EXPECT_EQ(Sent(52).size(), 1u);
    // A read that gets no answer clears the export flags, just as a refused one does.
    EXPECT_FALSE(S().Core().dredEnabled);  // the unanswered read cleared the flags
    EXPECT_EQ(power.received.front(), (std::vector<int>{1225, 1, 1}));
}

TEST_F(LanPageV5, ConnectedTickReadsTheProtocolWith131AndSetsTheButtons) {
    Connect();
    Tick();
    // Version 5 reads the protocol with 131 instead of 83; with protocol 1, button 1189 is enabled
    // and 1188 is not.
    EXPECT_EQ(SentFunctions(), (std::vector<uint8_t>{52, 131}));
    EXPECT_TRUE(view->IsEnabled(1189));
    EXPECT_FALSE(view->IsEnabled(1188));
}

TEST_F(LanPage, FailedExportStateClearsAllFiveFlags) {
    Connect();
    S().UpdateCore([](CoreData& c) { c.dredEnabled = c.arcbEnabled = c.rcrEnabled = c.PowerCompensationFlag = true; });
    Refuse(52);
    Tick();
    const CoreData core = S().Core();
    // The fifth flag, hvExportLimitEnabled, is cleared as well.
    EXPECT_FALSE(core.dredEnabled || core.arcbEnabled || core.rcrEnabled || core.hvExportLimitEnabled ||
                 core.PowerCompensationFlag);
}

TEST_F(LanPage, TimeSyncNoticeIsReportedOnce) {
    Connect();
    // Two ticks give one notice, because the first one resets the flag.
    S().timeSyncNotice = true;
    Tick();
    Tick();
    ASSERT_EQ(English().size(), 1u);
    EXPECT_EQ(English()[0].rfind("Set time of DataLogger successfully", 0), 0u);
}

// ---------------------------------------------------------------- DHCP, addresses, connect

TEST_F(LanPage, DhcpOnAndOffWithFailuresRestoringBoxAndFlag) {
    Connect();
    // Cancel answers the warning, so nothing is sent and the box goes back to unticked.
    view->AnswerMessageBoxes({kIdCancel});
    Press(1155);
    EXPECT_EQ(view->GetCheck(1155), kUnchecked);
    EXPECT_TRUE(Sent(22).empty());
    EXPECT_EQ(view->MessageBoxes()[0].caption, "Warning");
    EXPECT_EQ(view->MessageBoxes()[0].icon, MessageIcon::Warning);

    // The warning is accepted, but the request is refused: the box and the session flag stay off.
    Refuse(22);
    Press(1155);  // OK
    EXPECT_EQ(view->GetCheck(1155), kUnchecked);
    EXPECT_FALSE(S().Core().dhcpEnabled);

    link.sim.ClearFaults();
    Press(1155);
    EXPECT_EQ(view->GetCheck(1155), kChecked);
    EXPECT_TRUE(S().Core().dhcpEnabled);
    // With DHCP on, the mask, gateway, DNS and Set controls are disabled, but the IP box is not,
    // even after a tick.
    for (ControlId id : {1153, 1154, 1156, 1132}) EXPECT_FALSE(view->IsEnabled(id)) << id;
    // The IP box is also where to connect to: it stays usable, as do Scan and Connect.
    for (ControlId id : kAlwaysUsable) EXPECT_TRUE(view->IsEnabled(id)) << id;
    Tick();
    for (ControlId id : kAlwaysUsable) EXPECT_TRUE(view->IsEnabled(id)) << id;

    Refuse(22);
    Press(1155);
    EXPECT_EQ(view->GetCheck(1155), kChecked);
    EXPECT_TRUE(S().Core().dhcpEnabled);

    link.sim.ClearFaults();
    Press(1155);
    EXPECT_EQ(view->GetCheck(1155), kUnchecked);
    EXPECT_FALSE(S().Core().dhcpEnabled);
    for (ControlId id : {1151, 1153, 1154, 1156, 1132}) EXPECT_TRUE(view->IsEnabled(id)) << id;
    // Four sends: open refused, open, close refused, close, each logged with its own text.
    EXPECT_EQ(Sent(22).size(), 4u);
    EXPECT_EQ(English(), (std::vector<std::string>{"Open DHCP unsuccessfully!", "Open DHCP Successfully!",
                                                   "Close DHCP unsuccessfully!", "Close DHCP Successfully!"}));
}

TEST_F(LanPage, SetSendsTheFourAddressBoxes) {
    Connect();
    Tick();
    view->SetAddress(1151, 0x0A000007);
    view->SetAddress(1153, 0xFFFF0000);
    view->SetAddress(1154, 0x0A000001);
    view->SetAddress(1156, 0x08080404);
    Press(1132);
    ASSERT_EQ(Sent(2).size(), 1u);
    // The four boxes 1151, 1153, 1154 and 1156 go out in that order, four bytes each with the most
    // significant byte first.
    EXPECT_EQ(Sent(2)[0].payload, (Bytes{10, 0, 0, 7, 255, 255, 0, 0, 10, 0, 0, 1, 8, 8, 4, 4}));
    EXPECT_EQ(S().Core().networkTexts[3], "8.8.4.4");
    EXPECT_EQ(English(), std::vector<std::string>{"Set IP Successfully!"});
}

// Set and DHCP on can leave the logger unreachable: they ask first, naming
// what changes, with the refusing answer the default; refused, nothing is
// sent, stored or logged.
TEST_F(LanPage, AddressChangesAskFirstAndARefusalSendsNothing) {
    Connect();
    Tick();
    const CoreData core = S().Core();
    // The stored texts are kept so the test can check that a refusal leaves them unchanged.
    const std::vector<std::string> before(std::begin(core.networkTexts), std::end(core.networkTexts));
    view->SetAddress(1151, 0x0A000007);
    view->SetAddress(1153, 0xFFFF0000);
    view->SetAddress(1154, 0x0A000001);
    view->SetAddress(1156, 0x08080404);
    view->AnswerMessageBoxes({kIdNo});
    Press(1132);
    ASSERT_EQ(view->MessageBoxes().size(), 1u);
    const test::RecordedMessageBox& question = view->MessageBoxes()[0];
    // No is the default button, so pressing Enter does not apply the change.
    EXPECT_EQ(question.buttons, MessageButtons::YesNoDefaultNo);
    // The question names each new address and also the address the session is on now.
    for (const char* named : {"10.0.0.7", "255.255.0.0", "10.0.0.1", "8.8.4.4", "127.0.0.1"})
        EXPECT_NE(question.text.find(named), std::string::npos) << named << " in " << question.text;
    EXPECT_TRUE(Sent(2).empty());
    const CoreData unchanged = S().Core();
    EXPECT_EQ(std::vector<std::string>(std::begin(unchanged.networkTexts), std::end(unchanged.networkTexts)), before);
    EXPECT_TRUE(English().empty());
    view->AnswerMessageBoxes({kIdYes});
    Press(1132);
    EXPECT_EQ(Sent(2).size(), 1u);
    EXPECT_EQ(English(), std::vector<std::string>{"Set IP Successfully!"});

    app.ClearEvents();
    view->AnswerMessageBoxes({kIdCancel});
    Press(1155);
    // Three boxes: the refused Set question, the accepted one and the DHCP warning.
    ASSERT_EQ(view->MessageBoxes().size(), 3u);
    EXPECT_EQ(view->MessageBoxes()[2].buttons, MessageButtons::OkCancelDefaultCancel);
    EXPECT_NE(view->MessageBoxes()[2].text.find("DHCP"), std::string::npos);
    EXPECT_NE(view->MessageBoxes()[2].text.find("When you click OK will be disconnected"), std::string::npos);
    EXPECT_TRUE(Sent(22).empty());
    EXPECT_TRUE(English().empty());
    EXPECT_FALSE(S().Core().dhcpEnabled);
}

// The advice about the PC's 192.168.1.X address fits the logger's factory
// address only; any other address tried is named with its port.
// Each page keeps its own advice (LAN 192.168.1.X, GPRS .100) for that address.
TEST(LanConnectionNotice, FitsTheAddressTried) {
    // For the factory address, the shared helper returns the fallback pair it is given; the GPRS
    // page passes its own advice this way.
    const auto gprs = ConnectionFailureNotice("192.168.1.200", 1234, {"factory en", "factory zh"});
    EXPECT_EQ(gprs, (std::pair<std::string, std::string>{"factory en", "factory zh"}));
    const auto factory = CLANDialog::ConnectionFailureNotice("192.168.1.200", 1234);
    EXPECT_EQ(factory.first,
              "DataLogger connection failure! Please reconfirm the IP addresses of the computer is 192.168.1.X "
              "(0<X<254 and X≠200),if not,Please set it!");
    EXPECT_EQ(factory.second,
              "连接DataLogger失败，请确认电脑IP是否为192.168.1.X (0<X<254且X≠200)，如果不是，请设置!"
              "您也可以点击“扫描”进行自动搜索");
    // For any other address, neither language mentions 192.168.1.X; both name the address and its
    // port.
    for (const auto& [address, port] :
         {std::pair<std::string, int>{"127.0.0.1", 1}, {"10.0.0.7", 1234}, {"192.168.1.201", 502}}) {
        const auto notice = CLANDialog::ConnectionFailureNotice(address, port);
        for (const std::string& text : {notice.first, notice.second}) {
            EXPECT_EQ(text.find("192.168.1.X"), std::string::npos) << text;
            EXPECT_NE(text.find(address + " "), std::string::npos) << text;
        }
        EXPECT_NE(notice.first.find(" port " + std::to_string(port) + "."), std::string::npos) << notice.first;
        EXPECT_NE(notice.second.find("端口 " + std::to_string(port) + " "), std::string::npos) << notice.second;
        EXPECT_EQ(notice.first.rfind("DataLogger connection failure!", 0), 0u);
        EXPECT_NE(notice.first.find("on the network of that address"), std::string::npos);
    }
}

TEST_F(LanPage, FirstConnectKeepsTheLinkLaterOnesResetIt) {
    Connect();
    view->SetAddress(1151, 0x7F000001);
    // Connecting to the address already in use keeps the link, so one connection stays and
    // FirstConnect turns false.
    Press(1186);
    EXPECT_FALSE(page->FirstConnect());
    EXPECT_EQ(S().IpAddress(), "127.0.0.1");
    Tick();  // the link still answers on the first connection
    EXPECT_EQ(link.sim.Connections(), 1);
    EXPECT_EQ(S().GetConnectionState(), kConnected);

    // A later press resets the link: a second connection is made, and each press logs the
    // connecting text.
    Press(1186);
    ASSERT_TRUE(test::WaitUntil([&] { return link.sim.Connections() == 2; }));
    ASSERT_TRUE(test::WaitUntil([&] { return S().GetConnectionState() == kConnected; }));
    EXPECT_EQ(English(), (std::vector<std::string>{"Connecting,please wait...", "Connecting,please wait..."}));
}

// The address typed is connected to on the logger's port, unless it is the
// address the session was given a port with; the IP box shows the target
// while nothing is connected.
TEST_F(LanPage, ConnectUsesTheDefaultPortUnlessOneWasGivenWithTheAddress) {
    // Before any connection, the IP box shows the session's target address.
    EXPECT_EQ(view->Address(1151), 0x7F000001u);  // where the session tries, not 192.168.1.200
    Connect();
    view->SetAddress(1151, 0x7F000002);  // 127.0.0.2
    Press(1186);
    EXPECT_EQ(S().IpAddress(), "127.0.0.2");
    // A new address gets port 1234; the address the session was given keeps the simulator's port.
    EXPECT_EQ(S().Port(), 1234);
    view->SetAddress(1151, 0x7F000001);
    Press(1186);
    EXPECT_EQ(S().IpAddress(), "127.0.0.1");
    EXPECT_EQ(S().Port(), link.sim.Port());
    ASSERT_TRUE(test::WaitUntil([&] { return S().GetConnectionState() == kConnected && link.sim.Connections() == 2; }));

    // Lost: the IP box shows the address tried again, once, and keeps what is typed after.
    S().Shutdown();  // no keep-alive brings the link back under the test's feet
    S().SetIpAddress("127.0.0.3");
    S().SetConnectionState(kDisconnected);
    Tick();
    // Once disconnected, a tick loads the target into the IP box once; what is typed after that
    // survives later ticks.
    EXPECT_EQ(view->Address(1151), 0x7F000003u);
    view->SetAddress(1151, 0x7F000004);
    Tick();
    EXPECT_EQ(view->Address(1151), 0x7F000004u);
}

// Capacity, power limit, CT and PT need the logger like the other groups.
TEST_F(LanPage, ExportValuesFollowTheConnection) {
    constexpr ControlId kExportValues[] = {1074, 1259, 1181, 1191, 1266, 1183, 1194, 1256};
    Tick();
    // Before any connection, the export values are disabled; they are enabled after connecting and
    // disabled again after the loss.
    for (ControlId id : kExportValues) EXPECT_FALSE(view->IsEnabled(id)) << id;
    Connect();
    for (ControlId id : kExportValues) EXPECT_TRUE(view->IsEnabled(id)) << id;
    S().Shutdown();
    S().SetConnectionState(kDisconnected);
    Tick();
    for (ControlId id : kExportValues) EXPECT_FALSE(view->IsEnabled(id)) << id;
    // The switches themselves stay usable and refuse on their own.
    for (ControlId id : {kDred, kArcb, kRcr}) EXPECT_TRUE(view->IsEnabled(id)) << id;
}

TEST_F(LanPage, ScanCopiesTheFoundAddressOrKeepsTheTarget) {
    Connect();
    S().SetIpAddress("127.0.0.1");
    // SetSearch replaces the network scan; an empty found address counts as a failed scan and
    // keeps the current target.
    page->SetSearch([](CLANDialog& p) {
        p.Context().session->SetFoundAddress("");
        return true;
    });
    Press(1184);
    EXPECT_EQ(S().IpAddress(), "127.0.0.1");
    page->SetSearch([](CLANDialog& p) {
        p.Context().session->SetFoundAddress("127.0.0.9");
        return true;
    });
    Press(1184);
    EXPECT_EQ(S().IpAddress(), "127.0.0.9");
    EXPECT_EQ(S().Port(), 1234);  // a logger found on the network listens on its own port
    EXPECT_EQ(English(), (std::vector<std::string>{"Scan Unsuccessfully! Please try again.",
                                                   "Scan Successfully! IP= 127.0.0.9！Connecting,please wait..."}));
    EXPECT_EQ(Chinese()[1], "扫描成功! IP= 127.0.0.9！正在连接，请稍等......");
}

// ---------------------------------------------------------------- real-time data

TEST_F(LanPage, RefreshRunsOneWorkerAndHandsItsResultToTheUiThread) {
    Connect();
    sim::Fault slow;
    slow.kind = sim::FaultKind::kDelay;
    slow.delayMs = 150;
    // A 150 ms delay on function 11 keeps the refresh worker busy long enough for the second press
    // to land while it runs.
    link.sim.InjectFault(11, slow);
    page->ShowRealtimeGroup(true);
    Press(1131);
    EXPECT_TRUE(page->RefreshRunning());
    Press(1131);  // ignored while the first one runs
    // The worker's result waits in the dispatcher until this thread pumps it.
    ASSERT_TRUE(test::WaitUntil([&] { return dispatcher.Pending() > 0; }));
    EXPECT_TRUE(English().empty());  // nothing reached the event list off the UI thread
    dispatcher.Pump();
    EXPECT_FALSE(page->RefreshRunning());
    EXPECT_EQ(Sent(11).size(), 1u);
    // The tick after the pump shows the stored values and the success event.
    Tick();
    EXPECT_EQ(view->GetText(1109), "230.1");
    EXPECT_EQ(view->GetText(1130), "8.635");
    EXPECT_EQ(English(), std::vector<std::string>{"Refresh Successfully!"});
}

TEST_F(LanPage, FailedRefreshShowsNA) {
    Connect();
    // A refused refresh sets every real-time field to NA.
    Refuse(11);
    page->ShowRealtimeGroup(true);
    Press(1131);
    ASSERT_TRUE(test::WaitUntil([&] { return dispatcher.Pending() > 0; }));
    dispatcher.Pump();
    Tick();
    for (ControlId id : {1117, 1118, 1119, 1114, 1115, 1116, 1109, 1111, 1112, 1127, 1124, 1130})
        EXPECT_EQ(view->GetText(id), "NA") << id;
    EXPECT_EQ(English(), std::vector<std::string>{"Refresh unsuccessfully!"});
}

TEST_F(LanPage, TypingIntoARealtimeFieldIsUndone) {
    Connect();
    view->Type(1127, "999");
    // A real-time field drops typed text at once.
    EXPECT_EQ(view->GetText(1127), "");
    view->Type(1074, "12.5");  // an editable box keeps what was typed
    Tick();
    EXPECT_EQ(view->GetText(1074), "12.5");
}

TEST_F(LanPage, StartsRelabelledWithTheRealtimeGroupHiddenAndTheTimerRunning) {
    // At start-up the 3000 ms watch timer is already declared.
    EXPECT_EQ(view->Timers().at(CLANDialog::kPollTimer), 3000u);
    EXPECT_EQ(view->GetText(1071), "text of IDC_STATIC_LAN_IP");
    for (ControlId id : {1132, 1266, 1183, 1194}) EXPECT_EQ(view->GetText(id), "text of IDC_BUTTON_SMS_SET");
    for (ControlId id : {1232, 1233, 1234}) EXPECT_EQ(view->GetText(id), "text of IDC_STATIC_PORT1_NUM");
    EXPECT_EQ(view->GetText(1189), "Modbus");  // no key: keeps its caption
    // Box 1410 starts in its third state; the groups listed start hidden.
    EXPECT_EQ(view->GetCheck(1410), kIndeterminate);
    for (ControlId id : {1193, 1262, 1108, 1117, 1131}) EXPECT_FALSE(view->IsShown(id)) << id;
    // The page registers itself in the Lan slot.
    EXPECT_EQ(context.windows.Find(PageSlot::Lan), page.get());
}

}  // namespace
}  // namespace kelvora

namespace kelvora {
namespace {

TEST_F(LanPage, NetworkSettingsArriveOnTheUiThreadAfterEachConnection) {
    SetLogger([](sim::CoreState& s) {
        // With DHCP on and power in kW, the load ticks DHCP, leaves the mask box blank and
        // switches the unit labels from W to kW.
        s.switches[0] = 1;  // DHCP on
        s.powerInKw = true;
    });
    view->SetText(1147, "W");
    view->ClearAddress(1153);
    ASSERT_TRUE(link.Connect());
    // The connection thread only posts: nothing changed before the UI thread runs it.
    EXPECT_EQ(view->GetText(1147), "W");
    ASSERT_TRUE(test::WaitUntil([&] { return dispatcher.Pump() > 0; }));
    EXPECT_EQ(view->GetCheck(1155), kChecked);
    EXPECT_TRUE(view->IsAddressBlank(1153));  // with DHCP on the boxes are not loaded
    for (ControlId id : {1147, 1122, 1123, 1128}) EXPECT_EQ(view->GetText(id), "kW") << id;
    // Straight after the load, before any tick, these controls are still disabled.
    for (ControlId id : {1155, 1205, 1131}) EXPECT_FALSE(view->IsEnabled(id)) << id;

    // switches[0] = 2 turns DHCP off; resetting the connection makes the next load fill the mask
    // and gateway boxes.
    SetLogger([](sim::CoreState& s) { s.switches[0] = 2; });
    S().ResetConnection();
    ASSERT_TRUE(test::WaitUntil([&] { return dispatcher.Pump() > 0; }));
    EXPECT_EQ(view->GetCheck(1155), kUnchecked);
    EXPECT_EQ(view->Address(1153), 0xFFFFFF00u);
    EXPECT_EQ(view->Address(1154), 0xC0A80101u);
}

}  // namespace
}  // namespace kelvora
