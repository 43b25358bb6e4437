// The power settings page against a real session and the simulator: the
// bytes sent, the event pairs logged, the message boxes shown.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "link/requests_power.h"
#include "pages/plant/CPowerSetting.h"
#include "support/PageFixture.h"

namespace kelvora {
namespace {

// Every message key the page may show. SetUp writes each as "text of KEY", so a test can tell from
// its text which box appeared.
constexpr const char* kMessageKeys[] = {
    "MSG_ACTIVE_POWER",       "MSG_PF_OUTPUT",           "MSG_REACTIVEPOWER",   "MSG_TIME_OUT",
    "MSG_DRED_OPEN",          "MSG_ARCB_OPEN",           "MSG_RCR_OPEN",        "MSG_HARVO_CONNECT",
    "MSG_POWER_SETTING_OPEN", "MSG_GET_POWER_INFO_FAIL", "MSG_CT_NOT_IN_RANGE", "MSG_POWER_FACTOR_NOT_IN_RANGE",
};

// Fixture for the power page on a connected simulated logger, with a stub in the LAN slot that
// records the messages the page sends to it.
class PowerPage : public test::PageFixture<CPowerSetting> {
public:
    void SetUp() override {
        // The captions drive the relabelling test. MSG_NUMBER_REFUSED supplies the "caption: no
        // number" box for fields that lack a range message of their own.
        WriteLanguage({},
                      "IDC_STATIC_REAL_POWER1=Set Active Power Output\nIDC_STATIC_PSNote=the note\n"
                      "IDC_STATIC_Installed_capacity=Installed Capacity:\nIDC_STATIC_Limit_Current=Limit Current:\n"
                      "MSG_NUMBER_REFUSED=%s: no number\n" +
                          MessageKeyLines());
        // Connected before the page opens, so every Press below reaches the simulator.
        ASSERT_TRUE(link.Connect());
        context.windows.Register(PageSlot::Lan, &lan);
        OpenPage();
        // The LAN page's connection watch reports the link up.
        context.windows.TellPower(LanToPower::EnableGroup, true);
        // Drops the requests sent while connecting and opening, so Sent() in each test sees only
        // that test's traffic.
        link.sim.ClearRequests();
    }
    static std::string MessageKeyLines() {
        std::string lines;
        for (const char* key : kMessageKeys) lines += std::string(key) + "=text of " + key + "\n";
        return lines;
    }

    // Stands in the LAN slot; each received entry holds the message, wParam and lParam, for
    // example {kMsgPowerToLan, 0, 0}.
    test::PageStub lan;
};

// ---------------------------------------------------------------- start-up and messages

constexpr ControlId kGroup[] = {1281, 1205, 1272, 1276, 1000, 1282, 1206, 1273, 1001, 1251, 1284,
                                1207, 1285, 1208, 1275, 1002, 1003, 1283, 1209, 1004, 1286};
// Controls outside the compensation group; no message from the LAN page may disable them.
constexpr ControlId kNeverDisabled[] = {1210, 1211, 1592, 1593, 1591, 1011, 1240, 1594,
                                        1595, 1599, 1597, 1012, 1600, 1212, 1598, 1013};

// A second page on the same context never got the EnableGroup message SetUp sent to the fixture's
// page, so it still shows the start-up state.
TEST_F(PowerPage, StartsRelabelledWithTheCompensationGroupDisabled) {
    CPowerSetting fresh(context);
    test::FakePageView freshView(fresh);
    fresh.OnInitDialog();
    for (ControlId id : kGroup) EXPECT_FALSE(freshView.IsEnabled(id)) << id;
    for (ControlId id : kNeverDisabled) EXPECT_TRUE(freshView.IsEnabled(id)) << id;
    EXPECT_EQ(freshView.GetText(1279), "Set Active Power Output");
    EXPECT_EQ(freshView.GetText(1297), "the note");
    EXPECT_EQ(freshView.GetText(1283), "Not found");  // a key the file lacks
    EXPECT_EQ(freshView.GetText(1272), "%");          // captions without a key stay
    EXPECT_EQ(freshView.GetText(1295), "(2~600S)");
    EXPECT_TRUE(freshView.UnknownIds().empty());
}

// The cases run in order on one page, so each one starts from the state the previous one left. As
// the table shows, action 1 enables or disables both the group and the switch, 0 sets the check, 3
// enables or disables only the switch, and 7 changes nothing.
TEST_F(PowerPage, Message1225DrivesTheSwitchAndTheGroup) {
    struct Case {
        int wParam, lParam;
        bool groupEnabled, switchEnabled;
        int check;
    } cases[] = {
        {1, 0, false, false, kUnchecked}, {1, 1, true, true, kUnchecked},  {0, 1, true, true, kChecked},
        {3, 0, true, false, kChecked},    {0, 0, true, false, kUnchecked}, {3, 1, true, true, kUnchecked},
        {7, 0, true, true, kUnchecked},  // unknown actions do nothing
    };
    for (const auto& c : cases) {
        // The page answers 0 for every action, known or unknown.
        EXPECT_EQ(context.windows.Send(PageSlot::Power, kMsgLanToPower, c.wParam, c.lParam), 0);
        EXPECT_EQ(view->IsEnabled(1205), c.groupEnabled) << c.wParam << "," << c.lParam;
        EXPECT_EQ(view->IsEnabled(1251), c.switchEnabled) << c.wParam << "," << c.lParam;
        EXPECT_EQ(view->GetCheck(1251), c.check) << c.wParam << "," << c.lParam;
        // Each case also rechecks that controls outside the group stay enabled.
        for (ControlId id : kNeverDisabled) EXPECT_TRUE(view->IsEnabled(id)) << id;
    }
}

// A read shows what it read and leaves what the installer typed elsewhere
// and has not Set yet.
TEST_F(PowerPage, AReadFillsOnlyTheFieldsItRead) {
    // A distinct value is typed into every field first, so a field that a read fills visibly
    // changes and a field it skips must still hold its typed text.
    std::map<ControlId, std::string> shown = {{1205, "80"}, {1206, "0.9"}, {1207, "300"}, {1208, "0.91"},
                                              {1210, "12"}, {1211, "9.5"}, {1212, "45"}};
    for (const auto& [id, text] : shown) view->Type(id, text);
    struct Case {
        ControlId button;
        std::vector<ControlId> filled;
    } cases[] = {{1003, {1207, 1208}}, {1004, {1209}}, {1011, {1210, 1211}}, {1012, {}}, {1013, {1212}}};
    for (const auto& c : cases) {
        Press(c.button);
        for (ControlId id : c.filled) {
            // The simulator's value must differ from the typed one, or a fill could not be told
            // from no fill. The new text becomes the expectation for the later reads.
            EXPECT_NE(view->GetText(id), shown[id]) << "the logger's value in " << id;
            shown[id] = view->GetText(id);
        }
        // Every field must still hold its recorded text, so a read that overwrote another read's
        // field fails here.
        for (const auto& [id, text] : shown) EXPECT_EQ(view->GetText(id), text) << "after " << c.button << ": " << id;
    }
    // Each of the five reads logs one success entry.
    EXPECT_EQ(English().size(), std::size(cases));
}

// ---------------------------------------------------------------- validation tables

TEST_F(PowerPage, ActivePowerAcceptsZeroToHundredTypedAsAWholeNumber) {
    const std::string refused = "text of MSG_ACTIVE_POWER";
    // Each case holds the field texts, the button pressed, the expected box text (empty when the
    // set goes through), the request function and its expected payload. 100 is sent as the single
    // byte 0x64, and the blanks around 50 are trimmed before the range check.
    const test::TypedCase cases[] = {
        {{{1205, "100"}}, 1000, "", 0x44, {0x64}},   {{{1205, "101"}}, 1000, refused, 0x44, {}},
        {{{1205, "-1"}}, 1000, refused, 0x44, {}},   {{{1205, " 50 "}}, 1000, "", 0x44, {50}},
        {{{1205, "0"}}, 1000, "", 0x44, {0}},        {{{1205, ""}}, 1000, refused, 0x44, {}},
        {{{1205, "abc"}}, 1000, refused, 0x44, {}},  {{{1205, "50x"}}, 1000, refused, 0x44, {}},
        {{{1205, "0x10"}}, 1000, refused, 0x44, {}}, {{{1205, "12.5"}}, 1000, refused, 0x44, {}},
        {{{1205, "356"}}, 1000, refused, 0x44, {}},  // would be 100 in one byte
    };
    ExpectTyped(cases);
    // The three accepted cases, 100, 50 and 0, each log one English and one Chinese success line.
    EXPECT_EQ(English(), std::vector<std::string>(3, "Set Active Power Successfully!"));
    EXPECT_EQ(Chinese(), std::vector<std::string>(3, "设置有功功率成功!"));
    // Each logged pair refreshes the main window once; refused inputs log nothing and add no
    // refresh.
    EXPECT_EQ(mainWindow.refreshes, 3);
}

// The same intervals as the arithmetic test, now through the page. An accepted factor sends one
// byte, for example -0.98 as 100 - 98 = 2; a refused one sends no 0x45 request and shows the PF
// message.
TEST_F(PowerPage, PfOutputRefusesOutsideItsIntervals) {
    struct Case {
        const char* text;
        int code;  // -1: refused
    } cases[] = {{"-0.99", -1}, {"-0.98", 2}, {"-0.8", 20}, {"0.8", 80}, {"1", 100}, {"0.79", -1}, {"0", -1}};
    for (const auto& c : cases) {
        // Cleared for each case so that Sent(0x45) counts only this press.
        link.sim.ClearRequests();
        // Counted before the press, so exactly one new box is expected on a refusal.
        const size_t boxes = view->MessageBoxes().size();
        view->SetText(1206, c.text);
        Press(1001);
        if (c.code < 0) {
            EXPECT_TRUE(Sent(0x45).empty()) << c.text;
            ASSERT_EQ(view->MessageBoxes().size(), boxes + 1) << c.text;
            EXPECT_EQ(view->MessageBoxes().back().text, "text of MSG_PF_OUTPUT");
        } else {
            ASSERT_EQ(Sent(0x45).size(), 1u) << c.text;
            EXPECT_EQ(Sent(0x45)[0].payload, Bytes{static_cast<uint8_t>(c.code)}) << c.text;
        }
    }
    // Four of the seven texts are accepted, and each logs one success.
    EXPECT_EQ(English().size(), 4u);
    EXPECT_EQ(English().back(), "Set PF OutPut Successfully!");
}

// Both fields are checked before anything is sent. A CT outside 1 to 65535 or a factor outside the
// compensation range refuses the whole set with the reactive power message.
TEST_F(PowerPage, CtAndPowerFactorSetValidatesBoth) {
    struct Case {
        const char* ct;
        const char* pf;
        Bytes payload;  // empty: refused
    } cases[] = {
        {"65535", "0.9", {0x01, 0x00, 0x00, 0xFF, 0xFF, 90}},
        {"65536", "0.9", {}},
        {"0", "0.9", {}},
        {"1", "-0.9", {0x01, 0x00, 0x00, 0x00, 0x01, 10}},
        {"200", "-0.99", {0x01, 0x00, 0x00, 0x00, 0xC8, 1}},
        {"200", "0.895", {}},
        {"200", "1", {0x01, 0x00, 0x00, 0x00, 0xC8, 100}},
    };
    // The payload is 0x01, then the CT as four bytes with the most significant first, then the
    // factor code. 65535 is 00 00 FF FF and 0.9 is 90; 200 is 00 00 00 C8 and -0.99 is 100 - 99 =
    // 1.
    for (const auto& c : cases) {
        link.sim.ClearRequests();
        const size_t boxes = view->MessageBoxes().size();
        view->SetText(1207, c.ct);
        view->SetText(1208, c.pf);
        Press(1002);
        if (c.payload.empty()) {
            EXPECT_TRUE(Sent(0x46).empty()) << c.ct << " " << c.pf;
            ASSERT_EQ(view->MessageBoxes().size(), boxes + 1);
            EXPECT_EQ(view->MessageBoxes().back().text, "text of MSG_REACTIVEPOWER");
        } else {
            ASSERT_EQ(Sent(0x46).size(), 1u) << c.ct << " " << c.pf;
            EXPECT_EQ(Sent(0x46)[0].payload, c.payload) << c.ct << " " << c.pf;
        }
    }
    EXPECT_EQ(English(), std::vector<std::string>(4, "Set CT and Power Factor Successfully!"));
}

// The payload is 01 00, then the enable box as 0 or 1, then the seconds as two bytes with the most
// significant first. 600 with the box ticked gives 01 00 01 02 58, since 600 is 0x0258; 1 and 601
// are refused whatever the box shows.
TEST_F(PowerPage, TimeoutAcceptsTwoToSixHundredSeconds) {
    struct Case {
        const char* text;
        bool enable;
        Bytes payload;  // empty: refused
    } cases[] = {
        {"1", false, {}},
        {"2", false, {0x01, 0x00, 0x00, 0x00, 0x02}},
        {"600", true, {0x01, 0x00, 0x01, 0x02, 0x58}},
        {"601", true, {}},
    };
    for (const auto& c : cases) {
        link.sim.ClearRequests();
        const size_t boxes = view->MessageBoxes().size();
        view->SetText(1212, c.text);
        // The enable box travels in the payload, so it is set for each case.
        view->SetCheck(1600, c.enable ? kChecked : kUnchecked);
        Press(1598);
        if (c.payload.empty()) {
            EXPECT_TRUE(Sent(0xC1).empty()) << c.text;
            ASSERT_EQ(view->MessageBoxes().size(), boxes + 1);
            EXPECT_EQ(view->MessageBoxes().back().text, "text of MSG_TIME_OUT");
        } else {
            ASSERT_EQ(Sent(0xC1).size(), 1u) << c.text;
            EXPECT_EQ(Sent(0xC1)[0].payload, c.payload) << c.text;
        }
    }
    EXPECT_EQ(English(), std::vector<std::string>(2, "Set Communication Timeout Successfully!"));
    EXPECT_EQ(Chinese(), std::vector<std::string>(2, "设置通讯超时成功!"));
}

// Texts that are no number, or do not fit the field, are refused by the
// field's own range message where it has one, else by a message naming it.
TEST_F(PowerPage, TypedTextsThatAreNoNumberSendNothing) {
    // Blanks are trimmed, so " 0.9 " sends 90, but an exponent, nan, inf or a unit suffix is
    // refused. -1 and 4294967296 do not fit the capacity field. The last case sends 4294967295 as
    // FF FF FF FF and -0.5 as float 0xBF000000 with the least significant byte first, then 0x03
    // and environment byte 0x01.
    const test::TypedCase cases[] = {
        {{{1206, ""}}, 1001, "text of MSG_PF_OUTPUT", 0x45, {}},
        {{{1206, "nan"}}, 1001, "text of MSG_PF_OUTPUT", 0x45, {}},
        {{{1206, "0.9e0"}}, 1001, "text of MSG_PF_OUTPUT", 0x45, {}},
        {{{1206, " 0.9 "}}, 1001, "", 0x45, {90}},
        {{{1207, ""}, {1208, "0.9"}}, 1002, "text of MSG_REACTIVEPOWER", 0x46, {}},
        {{{1207, "200"}, {1208, "inf"}}, 1002, "text of MSG_REACTIVEPOWER", 0x46, {}},
        {{{1212, "60s"}}, 1598, "text of MSG_TIME_OUT", 0xC1, {}},
        {{{1210, "-1"}, {1211, "16"}}, 1591, "Installed Capacity: no number", 0xBC, {}},
        {{{1210, "4294967296"}, {1211, "16"}}, 1591, "Installed Capacity: no number", 0xBC, {}},
        {{{1210, "abc"}, {1211, "16"}}, 1591, "Installed Capacity: no number", 0xBC, {}},
        {{{1210, "10"}, {1211, ""}}, 1591, "Limit Current: no number", 0xBC, {}},
        {{{1210, "10"}, {1211, "1e3"}}, 1591, "Limit Current: no number", 0xBC, {}},
        {{{1210, "4294967295"}, {1211, "-0.5"}},
         1591,
         "",
         0xBC,
         {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xBF, 0x03, 0x01}},
    };
    ExpectTyped(cases);
    // Only two cases pass: the trimmed 0.9 and the extreme UK safety values.
    EXPECT_EQ(English(),
              (std::vector<std::string>{"Set PF OutPut Successfully!", "Set UK Safety Regulations Successfully!"}));
}

// ---------------------------------------------------------------- reads

TEST_F(PowerPage, ReadsCopyTheLoggerValuesIntoThePage) {
    // Sets the logger directly through the session, bypassing the page. Code 10 reads back as 10 -
    // 100 = -90 hundredths and is shown with two decimals as -0.90.
    ASSERT_EQ(SetCtAndPowerFactor(S(), 300, 10), 0);
    Press(1003);
    EXPECT_EQ(view->GetText(1207), "300");
    EXPECT_EQ(view->GetText(1208), "-0.90");
    Press(1004);
    // Nothing in this test set 0.98, so the value comes from the simulator's state.
    EXPECT_EQ(view->GetText(1209), "0.98");
    EXPECT_EQ(English(), (std::vector<std::string>{"Get CT Rate and Power Factor Data Successfully!",
                                                   "Get grid power factor feedback value Successfully!"}));
    EXPECT_EQ(Chinese(), (std::vector<std::string>{"获取CT比率和功率因素数据成功!", "获取并网点功率因素反馈值成功!"}));
}

// Each field gets a marker text, so a failed read that cleared or overwrote it would show.
TEST_F(PowerPage, FailedReadsLogTheirPairAndKeepTheFields) {
    view->SetText(1207, "keep");
    view->SetText(1209, "keep");
    view->SetText(1210, "keep");
    view->SetText(1212, "keep");
    view->SetCheck(1595, kChecked);
    // One refused function per read button below, in the same order, so the log lines follow that
    // order.
    for (uint8_t f : {0x46, 0x48, 0xBE, 0xC0, 0xC2}) Refuse(f);
    for (ControlId b : {1003, 1004, 1011, 1012, 1013}) Press(b);
    EXPECT_EQ(English(), (std::vector<std::string>{
                             "Get CT Rate and Power Factor Data unsuccessfully!",
                             "Get grid power factor feedback value unsuccessfully!",
                             "Get UK Safety Regulations unsuccessfully!",
                             "Get Meter Wiring Method unsuccessfully!",
                             "Get Communication Timeout unsuccessfully!",
                         }));
    EXPECT_EQ(Chinese(), (std::vector<std::string>{"获取CT比率和功率因素数据失败!", "获取并网点功率因素反馈值失败!",
                                                   "获取英国安规失败!", "获取电表接线方式失败!", "获取通讯超时失败!"}));
    // The failed reads leave the texts and the radio alone and show no box; only the log records
    // the failures.
    for (ControlId id : {1207, 1209, 1210, 1212}) EXPECT_EQ(view->GetText(id), "keep") << id;
    EXPECT_EQ(view->GetCheck(1595), kChecked);
    EXPECT_TRUE(view->MessageBoxes().empty());
}

// Valid texts everywhere, so every press passes validation and reaches its refused request.
TEST_F(PowerPage, FailedSetsLogTheirPairs) {
    view->SetText(1205, "50");
    view->SetText(1206, "0.9");
    view->SetText(1207, "100");
    view->SetText(1208, "0.95");
    view->SetText(1212, "60");
    view->SetText(1210, "10");
    view->SetText(1211, "16");
    // One refused function per set button below, in the same order.
    for (uint8_t f : {0x44, 0x45, 0x46, 0xBC, 0xBD, 0xBF, 0xC1}) Refuse(f);
    for (ControlId b : {1000, 1001, 1002, 1591, 1240, 1597, 1598}) Press(b);
    EXPECT_EQ(English(), (std::vector<std::string>{
                             "Set Active Power unsuccessfully!",
                             "Set PF OutPut unsuccessfully!",
                             "Set CT and Power Factor unsuccessfully!",
                             "Set UK Safety Regulations unsuccessfully!",
                             "Reset CSL unsuccessfully!",
                             "Set  Meter Wiring Method Unsuccessfully!",
                             "Set  Communication Timeout Unsuccessfully!",
                         }));
    EXPECT_EQ(Chinese(), (std::vector<std::string>{"设置有功功率失败!", "设置PF输出失败!", "设置CT和功率因素失败!",
                                                   "设置英国安规失败!", "CLS重置失败!", "设置电表接线方式失败!",
                                                   "设置通讯超时失败!"}));
    // Seven logged pairs give seven refreshes of the main window.
    EXPECT_EQ(mainWindow.refreshes, 7);
}

TEST_F(PowerPage, UkSafetyTravelsLittleEndianAndReadsBackBigEndian) {
    view->SetText(1210, "10");
    view->SetText(1211, "16");
    Press(1591);  // neither radio checked: low-voltage
    ASSERT_EQ(Sent(0xBC).size(), 1u);
    // The capacity 10 is sent as 00 00 00 0A. The current 16.0 is float 0x41800000 with the least
    // significant byte first, 00 00 80 41. Then come 0x03 and environment byte 1 for low voltage.
    EXPECT_EQ(Sent(0xBC)[0].payload, (Bytes{0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x80, 0x41, 0x03, 0x01}));

    // Emptied so that the read visibly restores them.
    view->SetText(1210, "");
    view->SetText(1211, "");
    Press(1011);
    EXPECT_EQ(view->GetText(1210), "10");
    // The current reads back as a float printed with six decimals.
    EXPECT_EQ(view->GetText(1211), "16.000000");
    // Environment byte 1 checks radio 1592 and clears 1593, and the page keeps the byte.
    EXPECT_EQ(view->GetCheck(1592), kChecked);
    EXPECT_EQ(view->GetCheck(1593), kUnchecked);
    EXPECT_EQ(page->EnvironmentByte(), 1);

    // High-voltage set and read back shows high-voltage.
    view->SetCheck(1593, kChecked);
    // Radio 1593 alone selects high voltage, sent as a last byte of 2.
    view->SetCheck(1592, kUnchecked);
    Press(1591);
    EXPECT_EQ(Sent(0xBC).back().payload.back(), 2);
    // The radios are flipped back before the read, so the read itself must check 1593 again.
    view->SetCheck(1593, kUnchecked);
    view->SetCheck(1592, kChecked);
    Press(1011);
    EXPECT_EQ(view->GetCheck(1592), kUnchecked);
    EXPECT_EQ(view->GetCheck(1593), kChecked);
    EXPECT_EQ(page->EnvironmentByte(), 2);

    // Reset CSL sends its own request, 0xBD, and logs the fifth pair.
    Press(1240);
    EXPECT_EQ(Sent(0xBD).size(), 1u);
    EXPECT_EQ(English(), (std::vector<std::string>{
                             "Set UK Safety Regulations Successfully!", "Get UK Safety Regulations Successfully!",
                             "Set UK Safety Regulations Successfully!", "Get UK Safety Regulations Successfully!",
                             "Reset CSL Successfully!"}));
    EXPECT_EQ(Chinese().back(), "CLS重置成功!");
}

TEST_F(PowerPage, WiringRadiosFollowTheByteExceptUnknownModes) {
    Press(1597);  // no radio checked: three-wire four-phase
    ASSERT_EQ(Sent(0xBF).size(), 1u);
    EXPECT_EQ(Sent(0xBF)[0].payload, Bytes{2});

    struct Case {
        ControlId radio;
        uint8_t mode;
    } cases[] = {{1594, 0}, {1595, 1}, {1599, 2}};
    for (const auto& c : cases) {
        for (ControlId r : {1594, 1595, 1599}) view->SetCheck(r, r == c.radio ? kChecked : kUnchecked);
        Press(1597);
        EXPECT_EQ(Sent(0xBF).back().payload, Bytes{c.mode});
        for (ControlId r : {1594, 1595, 1599}) view->SetCheck(r, kChecked);  // read must sort them out
        Press(1012);
        for (ControlId r : {1594, 1595, 1599}) EXPECT_EQ(view->GetCheck(r), r == c.radio ? kChecked : kUnchecked) << r;
        // The page keeps the byte from the last read.
        EXPECT_EQ(page->WiringByte(), c.mode);
    }

    // A wiring byte of 3 leaves the radios alone and still logs success.
    link.sim.ReplaceHandler(0xC0, [](sim::HandlerContext& ctx) { ctx.ReplyPayload(sim::Bytes{3}); });
    // The radios are one group: one checked (not the last read's) stays so.
    view->SetCheck(1595, kChecked);
    // Byte 3 matches no radio, so the read leaves the radios as they were, with 1595 still
    // checked, yet it stores 3 and logs success.
    Press(1012);
    EXPECT_EQ(view->GetCheck(1594), kUnchecked);
    EXPECT_EQ(view->GetCheck(1595), kChecked);
    EXPECT_EQ(view->GetCheck(1599), kUnchecked);
    EXPECT_EQ(page->WiringByte(), 3);
    EXPECT_EQ(English().back(), "Get Meter Wiring Method Successfully!");
    EXPECT_EQ(Chinese().back(), "获取电表接线方式成功!");
}

TEST_F(PowerPage, TimeoutReadSetsTheEnableBox) {
    // Each read sets the text and sets the box from the enable byte: 1 ticks it, 0 clears it.
    ASSERT_EQ(SetCommTimeout(S(), 120, 1), 0);
    Press(1013);
    EXPECT_EQ(view->GetText(1212), "120");
    EXPECT_EQ(view->GetCheck(1600), kChecked);
    ASSERT_EQ(SetCommTimeout(S(), 60, 0), 0);
    Press(1013);
    EXPECT_EQ(view->GetText(1212), "60");
    EXPECT_EQ(view->GetCheck(1600), kUnchecked);
    // The page keeps the enable byte from the last read.
    EXPECT_EQ(page->TimeoutEnableByte(), 0);
    EXPECT_EQ(English(), std::vector<std::string>(2, "Get Communication Timeout Successfully!"));
}

// ---------------------------------------------------------------- the compensation switch

class PowerCompensation : public PowerPage {
public:
    // Changes only the session's cached flags and leaves the simulator's state as it is. The
    // page's local guard sees these values until it queries the logger's export state.
    void SetFlags(bool dred, bool arcb, bool rcr, bool compensation = false) {
        S().UpdateCore([&](CoreData& c) {
            c.dredEnabled = dred;
            c.arcbEnabled = arcb;
            c.rcrEnabled = rcr;
            c.PowerCompensationFlag = compensation;
        });
    }
    // Makes the logger answer the CT and factor read with a leading byte 2, then the given CT as
    // four bytes, then the factor code.
    void LoggerCt(uint32_t ct, uint8_t code) {
        link.sim.ReplaceHandler(0x46, [ct, code](sim::HandlerContext& ctx) {
            ctx.ReplyPayload(sim::PayloadWriter().U8(2).U32(ct).U8(code).Take());
        });
    }
    // Read from the session rather than the page, so tests check the shared state that the page
    // left behind.
    bool Flag() { return S().Core().PowerCompensationFlag; }
    // Messages the page has sent to the stub in the LAN slot.
    size_t Messages1224() const { return lan.received.size(); }
};

// With DRED, ARCB or RCR set in the session, the press is refused before any request or LAN
// message. The first set flag, in the order DRED, ARCB, RCR, names the box. The tick the click
// left stays, and nothing is logged.
TEST_F(PowerCompensation, OtherExportFunctionsRefuseLocallyAndKeepTheTick) {
    struct Case {
        bool dred, arcb, rcr;
        const char* message;
    } cases[] = {
        {true, false, false, "text of MSG_DRED_OPEN"},
        {false, true, false, "text of MSG_ARCB_OPEN"},
        {false, false, true, "text of MSG_RCR_OPEN"},
        {true, true, true, "text of MSG_DRED_OPEN"},  // DRED is asked first
        {false, true, true, "text of MSG_ARCB_OPEN"},
    };
    for (const auto& c : cases) {
        SetFlags(c.dred, c.arcb, c.rcr);
        view->SetCheck(1251, kUnchecked);
        Press(1251);
        ASSERT_FALSE(view->MessageBoxes().empty());
        EXPECT_EQ(view->MessageBoxes().back().text, c.message);
        EXPECT_EQ(view->GetCheck(1251), kChecked);
    }
    EXPECT_EQ(view->MessageBoxes().size(), std::size(cases));
    // No export state query, CT read or switch request goes out.
    EXPECT_TRUE(Sent(0x34).empty() && Sent(0x46).empty() && Sent(0x47).empty());
    EXPECT_EQ(Messages1224(), 0u);
    EXPECT_TRUE(English().empty());
}

TEST_F(PowerCompensation, SwitchOnWithLoggerValuesInRange) {
    LoggerCt(65536, 95);  // one more than the Set accepts
    // Switching on sends action 0 to the LAN stub, then makes one export state query and a CT and
    // factor read whose values fill 1207 and 1208, then sends the switch request with byte 1.
    Press(1251);
    ASSERT_EQ(lan.received.size(), 1u);
    EXPECT_EQ(lan.received[0], (std::vector<int>{kMsgPowerToLan, 0, 0}));
    EXPECT_EQ(Sent(0x34).size(), 1u);
    ASSERT_EQ(Sent(0x47).size(), 1u);
    EXPECT_EQ(Sent(0x47)[0].payload, Bytes{0x01});
    EXPECT_EQ(view->GetText(1207), "65536");
    // Code 95 shows as 0.95.
    EXPECT_EQ(view->GetText(1208), "0.95");
    EXPECT_TRUE(view->MessageBoxes().empty());
    EXPECT_EQ(English(), std::vector<std::string>{"Open Power Compensation Function Successfully!"});
    EXPECT_EQ(Chinese(), std::vector<std::string>{"打开功率补偿功能成功!"});
    EXPECT_TRUE(Flag());
    EXPECT_EQ(view->GetCheck(1251), kChecked);
    // The logger now reports compensation in its export state.
    ASSERT_EQ(S().GetExportFunctionState(), 0);
    EXPECT_TRUE(Flag());

    // Off again.
    Press(1251);
    ASSERT_EQ(lan.received.size(), 2u);
    EXPECT_EQ(lan.received[1], (std::vector<int>{kMsgPowerToLan, 1, 0}));
    EXPECT_EQ(Sent(0x47).back().payload, Bytes{0x02});
    EXPECT_EQ(English().back(), "Close Power Compensation Function Successfully!");
    EXPECT_EQ(Chinese().back(), "关闭功率补偿功能成功!");
    EXPECT_FALSE(Flag());
    EXPECT_EQ(view->GetCheck(1251), kUnchecked);
    // One refresh for each logged pair, on and off.
    EXPECT_EQ(mainWindow.refreshes, 2);
}

// Every press sends its message to the LAN slot before any guard runs, so the count grows by one
// even when the switch is refused. None of these cases sends the switch request or logs anything.
TEST_F(PowerCompensation, GuardsAfterTheLanMessage) {
    struct Case {
        const char* name;
        std::function<void(PowerCompensation&)> arrange;
        const char* message;  // null: none
        bool asksExportState;
    } cases[] = {
        {"no logger", [](PowerCompensation& t) { t.S().SetSerialNumber(""); }, "text of MSG_HARVO_CONNECT", false},
        {"export state fails", [](PowerCompensation& t) { t.Refuse(0x34); }, nullptr, true},
        {"already on",
         [](PowerCompensation& t) {
             t.link.sim.WithState<sim::CoreState>([](sim::CoreState& c) { c.exportMode = 16; });
         },
         "text of MSG_POWER_SETTING_OPEN", true},
        {"CT read fails", [](PowerCompensation& t) { t.Refuse(0x46); }, "text of MSG_GET_POWER_INFO_FAIL", true},
        {"CT 0", [](PowerCompensation& t) { t.LoggerCt(0, 95); }, "text of MSG_CT_NOT_IN_RANGE", true},
        {"CT 65537", [](PowerCompensation& t) { t.LoggerCt(65537, 95); }, "text of MSG_CT_NOT_IN_RANGE", true},
        {"factor 0.89", [](PowerCompensation& t) { t.LoggerCt(200, 89); }, "text of MSG_POWER_FACTOR_NOT_IN_RANGE",
         true},
        {"factor -0.51", [](PowerCompensation& t) { t.LoggerCt(200, 49); }, "text of MSG_POWER_FACTOR_NOT_IN_RANGE",
         true},
    };
    // Each case starts from a logger that would accept: no faults, export mode 0, CT 200 with code
    // 95, clear flags and an unticked box.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Kept so that the end of the case can undo the no-logger case, which empties the serial.
        const std::string serial = S().SerialNumber();
        link.sim.ClearFaults();
        link.sim.WithState<sim::CoreState>([](sim::CoreState& core) { core.exportMode = 0; });
        link.sim.ReplaceHandler(0x46, [](sim::HandlerContext& ctx) {
            ctx.ReplyPayload(sim::PayloadWriter().U8(2).U32(200).U8(95).Take());
        });
        link.sim.ClearRequests();
        SetFlags(false, false, false);
        view->SetCheck(1251, kUnchecked);
        const size_t boxes = view->MessageBoxes().size();
        const size_t lanMessages = Messages1224();
        // Breaks one condition. For example, code 49 stands for 49 - 100 = -51 hundredths, outside
        // -99 to -90, and a CT of 65537 is refused where 65536 passed in the previous test.
        c.arrange(*this);

        Press(1251);
        EXPECT_EQ(Messages1224(), lanMessages + 1);
        if (c.message) {
            ASSERT_EQ(view->MessageBoxes().size(), boxes + 1);
            EXPECT_EQ(view->MessageBoxes().back().text, c.message);
        } else {
            EXPECT_EQ(view->MessageBoxes().size(), boxes);
        }
        // Only the no-logger case stops before the export state query.
        EXPECT_EQ(Sent(0x34).size(), c.asksExportState ? 1u : 0u);
        EXPECT_TRUE(Sent(0x47).empty());
        // The box shows the flag: on only when the logger said so.
        EXPECT_EQ(view->GetCheck(1251), Flag() ? kChecked : kUnchecked);
        // If the saved serial was empty, the fallback serial keeps the next case connected.
        S().SetSerialNumber(serial.empty() ? "HV12345678901234" : serial);
    }
    EXPECT_TRUE(English().empty());
}

// Export mode 16 at the logger means compensation is already on. The page says so in a box, and
// the flag and the tick follow the logger's answer.
TEST_F(PowerCompensation, AlreadyOnShowsTheLoggerStateAndKeepsTheBoxTicked) {
    link.sim.WithState<sim::CoreState>([](sim::CoreState& c) { c.exportMode = 16; });
    Press(1251);
    EXPECT_TRUE(Flag());
    EXPECT_EQ(view->GetCheck(1251), kChecked);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"text of MSG_POWER_SETTING_OPEN"});
}

// A refused switch request logs failure and puts the flag and the box back to their state before
// the press, in both directions.
TEST_F(PowerCompensation, RefusedSwitchesLogFailureAndRestoreTheFlag) {
    Refuse(0x47);
    Press(1251);  // on, refused
    EXPECT_FALSE(Flag());
    EXPECT_EQ(view->GetCheck(1251), kUnchecked);
    // Starts the off case from a session and box that both show compensation on.
    SetFlags(false, false, false, true);
    view->SetCheck(1251, kChecked);
    Press(1251);  // off, refused
    EXPECT_TRUE(Flag());
    EXPECT_EQ(view->GetCheck(1251), kChecked);
    EXPECT_EQ(English(), (std::vector<std::string>{"Open Power Compensation Function Unsuccessfully!",
                                                   "Close Power Compensation Function Unsuccessfully!"}));
    EXPECT_EQ(Chinese(), (std::vector<std::string>{"打开功率补偿功能失败!", "关闭功率补偿功能失败!"}));
    EXPECT_EQ(mainWindow.refreshes, 2);
}

// The session's flags were stale: DRED, ARCB or RCR runs at the logger. The
// page checks again after the export state query and sends no switch-on.
TEST_F(PowerCompensation, FunctionsOnAtTheLoggerRefuseTheSwitchAfterTheRefresh) {
    // Export modes 2, 1 and 8 turn on DRED, ARCB and RCR at the logger while the session's flags
    // say all three are off. The page finds them only after the export state query.
    struct Case {
        uint8_t exportMode;
        const char* message;
    } cases[] = {{2, "text of MSG_DRED_OPEN"}, {1, "text of MSG_ARCB_OPEN"}, {8, "text of MSG_RCR_OPEN"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        SetFlags(false, false, false);
        link.sim.WithState<sim::CoreState>([&](sim::CoreState& core) {
            core.exportMode = c.exportMode;
            return 0;
        });
        view->SetCheck(1251, kUnchecked);
        Press(1251);
        ASSERT_FALSE(view->MessageBoxes().empty());
        EXPECT_EQ(view->MessageBoxes().back().text, c.message);
        // The box ends unticked, unlike after the local refusal in
        // OtherExportFunctionsRefuseLocallyAndKeepTheTick.
        EXPECT_EQ(view->GetCheck(1251), kUnchecked);
    }
    // Each case makes one export state query, and no case sends a switch request.
    EXPECT_EQ(Sent(0x34).size(), std::size(cases));
    EXPECT_TRUE(Sent(0x47).empty());
    EXPECT_TRUE(English().empty());
}

}  // namespace
}  // namespace kelvora
