// The remote control page against a real session and the simulator: the
// command bytes, the set-point refusals, the event pairs and the read list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/requests_remote.h"
#include "pages/plant/CTarnRemoteControlSetDlg.h"
#include "sim/handlers_remote.h"
#include "support/PageFixture.h"

namespace kelvora {
namespace {

using Dlg = CTarnRemoteControlSetDlg;

// Fixture around the page. Each test starts with a connected link, the page open and the
// simulator's request log empty, so every request a test sees comes from what the test itself did.
class RemoteControlPage : public test::PageFixture<CTarnRemoteControlSetDlg> {
public:
    void SetUp() override {
        // Only these keys get language entries. The list labels whose keys are left out (rows two,
        // four and five) show "Not found", and refusal messages compare against the "text of" form
        // of the MSG_ keys.
        WriteLanguage({"IDC_STATIC_GROUP", "IDC_LIST_REMOTER_CONTROL_ADJUST_ITEAM1",
                       "IDC_LIST_REMOTER_CONTROL_ADJUST_ITEAM3", "MSG_REMOTE_SUB_ARRAY_SWITCH",
                       "MSG_REMOTE_ACTIVE_POWER", "MSG_REMOTE_ACTIVE_POWER_PERC", "MSG_REMOTE_POWER_FACTOR",
                       "MSG_REMOTE_REACTIVE_POWER", "IDC_LIST_REMOTE_NAME", "IDC_LIST_REMOTE_VALUE"});
        ASSERT_TRUE(link.Connect());
        OpenPage();
        // Cleared after OpenPage, so requests made while the page opens do not count in Sent or
        // SentFunctions in the tests below.
        link.sim.ClearRequests();
    }
    // Reads one column of the value list, top row first, one string per row. Column 0 holds the
    // row labels and column 1 the values.
    std::vector<std::string> Column(int column) const {
        std::vector<std::string> out;
        for (int row = 0; row < view->ListRowCount(Dlg::kValueList); ++row)
            out.push_back(view->ListItemText(Dlg::kValueList, row, column));
        return out;
    }
};

TEST_F(RemoteControlPage, StartsWithFiveNamedRowsAndLocalizedHeaders) {
    EXPECT_EQ(view->GetText(1434), "text of IDC_STATIC_GROUP");
    ASSERT_EQ(view->ListColumnCount(Dlg::kValueList), 2);
    EXPECT_EQ(view->ListColumnText(Dlg::kValueList, 0), "text of IDC_LIST_REMOTE_NAME");
    EXPECT_EQ(view->ListColumnWidth(Dlg::kValueList, 0), 200);
    EXPECT_EQ(view->ListColumnText(Dlg::kValueList, 1), "text of IDC_LIST_REMOTE_VALUE");
    EXPECT_EQ(view->ListColumnWidth(Dlg::kValueList, 1), 100);
    // Rows one and three have their label keys in the language file written in SetUp. The other
    // three fall back to "Not found".
    EXPECT_EQ(Column(0),
              (std::vector<std::string>{"text of IDC_LIST_REMOTER_CONTROL_ADJUST_ITEAM1", "Not found",
                                        "text of IDC_LIST_REMOTER_CONTROL_ADJUST_ITEAM3", "Not found", "Not found"}));
    // Every value cell stays empty until a read succeeds.
    EXPECT_EQ(Column(1), std::vector<std::string>(5, ""));
    EXPECT_TRUE(SentFunctions().empty());
}

TEST_F(RemoteControlPage, EachCommandSendsItsTypeAddressAndValueOrIsRefused) {
    const std::string subArray = "text of MSG_REMOTE_SUB_ARRAY_SWITCH", power = "text of MSG_REMOTE_ACTIVE_POWER",
                      percent = "text of MSG_REMOTE_ACTIVE_POWER_PERC", factor = "text of MSG_REMOTE_POWER_FACTOR",
                      reactive = "text of MSG_REMOTE_REACTIVE_POWER";
    // Each case types a text into one edit and presses a button. A non-empty third field is the
    // refusal message expected, and it pairs with an empty payload: nothing is sent. An empty
    // message pairs with the exact payload expected under 0xB0. Worked numbers: "300" is 0x012C,
    // so its two value bytes are 0x2C 0x01. 16777216 is 2^24, the largest whole number from which
    // every smaller one fits a float exactly; 16777217 does not, so it is refused.
    const test::TypedCase cases[] = {
        // Sub-array switch: 0 or 1, one byte.
        {{{1208, "1"}}, Dlg::kSetSubArray, "", 0xB0, {0x2D, 0x60, 0x03, 0x01}},
        {{{1208, " 0 "}}, Dlg::kSetSubArray, "", 0xB0, {0x2D, 0x60, 0x03, 0x00}},
        {{{1208, "abc"}}, Dlg::kSetSubArray, subArray, 0xB0, {}},
        {{{1208, "2"}}, Dlg::kSetSubArray, subArray, 0xB0, {}},
        {{{1208, "257"}}, Dlg::kSetSubArray, subArray, 0xB0, {}},  // would be 1 in one byte
        {{{1208, ""}}, Dlg::kSetSubArray, subArray, 0xB0, {}},
        // Active power: 0..32767 kW, 16 bits least significant byte first.
        {{{1207, "300"}}, Dlg::kSetActivePower, "", 0xB0, {0x31, 0x62, 0x01, 0x2C, 0x01}},
        {{{1207, "32767"}}, Dlg::kSetActivePower, "", 0xB0, {0x31, 0x62, 0x01, 0xFF, 0x7F}},
        {{{1207, "32768"}}, Dlg::kSetActivePower, power, 0xB0, {}},
        {{{1207, "-1"}}, Dlg::kSetActivePower, power, 0xB0, {}},
        {{{1207, "300kW"}}, Dlg::kSetActivePower, power, 0xB0, {}},
        // Percentage: 0..110, sent as tenths in a float.
        {{{1209, "50"}}, Dlg::kSetPercent, "", 0xB0, {0x32, 0x62, 0x02, 0x00, 0x00, 0xFA, 0x43}},
        {{{1209, "110"}}, Dlg::kSetPercent, "", 0xB0, {0x32, 0x62, 0x02, 0x00, 0x80, 0x89, 0x44}},
        {{{1209, "111"}}, Dlg::kSetPercent, percent, 0xB0, {}},
        {{{1209, "12.5"}}, Dlg::kSetPercent, percent, 0xB0, {}},
        // Power factor: 1..20 or 80..100, as a float.
        {{{1210, "95"}}, Dlg::kSetPowerFactor, "", 0xB0, {0x32, 0x62, 0x03, 0x00, 0x00, 0xBE, 0x42}},
        {{{1210, "20"}}, Dlg::kSetPowerFactor, "", 0xB0, {0x32, 0x62, 0x03, 0x00, 0x00, 0xA0, 0x41}},
        {{{1210, "21"}}, Dlg::kSetPowerFactor, factor, 0xB0, {}},
        {{{1210, "79"}}, Dlg::kSetPowerFactor, factor, 0xB0, {}},
        {{{1210, "0"}}, Dlg::kSetPowerFactor, factor, 0xB0, {}},
        {{{1210, "101"}}, Dlg::kSetPowerFactor, factor, 0xB0, {}},
        // Reactive power: any whole number a float holds exactly.
        {{{1211, "-100"}}, Dlg::kSetReactivePower, "", 0xB0, {0x32, 0x62, 0x04, 0x00, 0x00, 0xC8, 0xC2}},
        {{{1211, "16777216"}}, Dlg::kSetReactivePower, "", 0xB0, {0x32, 0x62, 0x04, 0x00, 0x00, 0x80, 0x4B}},
        {{{1211, "16777217"}}, Dlg::kSetReactivePower, reactive, 0xB0, {}},
        {{{1211, "abc"}}, Dlg::kSetReactivePower, reactive, 0xB0, {}},
        {{{1211, "99999999999999999999"}}, Dlg::kSetReactivePower, reactive, 0xB0, {}},
    };
    ExpectTyped(cases);
    // Ten cases are accepted, two per command. Each accepted case logs one event and refreshes the
    // main window once; refused input does neither.
    EXPECT_EQ(English().size(), 10u);
    EXPECT_EQ(mainWindow.refreshes, 10);
}

// Valid values go into all five edits. Then each command is pressed once while the simulator
// accepts 0xB0 and once while it refuses it, and the events come out in press order in both
// languages.
TEST_F(RemoteControlPage, EventPairsOfEveryCommand) {
    view->Type(1208, "1");
    view->Type(1207, "10");
    view->Type(1209, "10");
    view->Type(1210, "90");
    view->Type(1211, "5");
    const ControlId buttons[] = {Dlg::kSetSubArray, Dlg::kSetActivePower, Dlg::kSetPercent, Dlg::kSetPowerFactor,
                                 Dlg::kSetReactivePower};
    for (ControlId b : buttons) Press(b);
    // From here on the simulator refuses 0xB0, so the second round logs the unsuccessful text for
    // each command.
    Refuse(0xB0);
    for (ControlId b : buttons) Press(b);
    EXPECT_EQ(English(), (std::vector<std::string>{
                             "Set Subarray Swich Successfully!",
                             "Set Active_Power Successfully!",
                             "Set Active_Power Perc Successfully!",
                             "Set Active_Power Factor Successfully!",
                             "Set Reactive Power Successfully!",
                             "Set Subarray Swich unsuccessfully!",
                             "Set Active_Power unsuccessfully!",
                             "Set Active_Power Perc unsuccessfully!",
                             "Set Active_Power Factor unsuccessfully!",
                             "Set Reactive Power unsuccessfully!",
                         }));
    EXPECT_EQ(Chinese(), (std::vector<std::string>{
                             "设置子阵开关成功!",
                             "设置有功功率成功!",
                             "设置有功功率百分比成功!",
                             "设置有功功率因数成功!",
                             "设置无功功率成功!",
                             "设置子阵开关失败!",
                             "设置有功功率失败!",
                             "设置有功功率百分比失败!",
                             "设置有功功率因数失败!",
                             "设置无功功率失败!",
                         }));
    // The simulator counts only the five accepted commands. The percent typed as "10" is stored in
    // tenths, as 100.0f.
    const sim::RemoteState logger = link.sim.State<sim::RemoteState>();
    EXPECT_EQ(logger.commands, 5);
    EXPECT_EQ(logger.activePower, 10);
    EXPECT_EQ(logger.activePowerPercentX10, 100.0f);
}

TEST_F(RemoteControlPage, ReadFillsTheListAndAFailedReadKeepsIt) {
    // Seeds the values the read will return. Percent is held in tenths, so 1000.0f is listed as
    // "100.0".
    link.sim.WithState<sim::RemoteState>([](sim::RemoteState& s) {
        s.subArraySwitch = 0;
        s.activePower = 300;
        s.activePowerPercentX10 = 1000.0f;
        s.powerFactor = 95.0f;
        s.reactivePower = -12.5f;
    });
    Press(Dlg::kReadButton);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"0", "300", "100.0", "95.0", "-12.5"}));
    EXPECT_EQ(Column(0)[0], "text of IDC_LIST_REMOTER_CONTROL_ADJUST_ITEAM1");

    // The stored power changes to 1 just before a refused read. The list still showing "300"
    // proves a failed read leaves it untouched.
    link.sim.WithState<sim::RemoteState>([](sim::RemoteState& s) { s.activePower = 1; });
    Refuse(0xB1);
    Press(Dlg::kReadButton);
    EXPECT_EQ(Column(1), (std::vector<std::string>{"0", "300", "100.0", "95.0", "-12.5"}));
    EXPECT_EQ(English(), (std::vector<std::string>{"Read Remote Control Adjust Successfully!",
                                                   "Read Remote Control Adjust unsuccessfully!"}));
    EXPECT_EQ(Chinese(), (std::vector<std::string>{"读取遥控遥调数据成功!", "读取遥控遥调数据失败!"}));
}

TEST_F(RemoteControlPage, AnAnswerTooShortFailsTheRead) {
    // Swaps the read handler for one that answers fourteen bytes of 0x01. The page treats that
    // answer as a failure, so the list stays empty and only the failure is logged.
    link.sim.ReplaceHandler(0xB1, [](sim::HandlerContext& ctx) { ctx.ReplyPayload(sim::Bytes(14, 0x01)); });
    Press(Dlg::kReadButton);
    EXPECT_EQ(Column(1), std::vector<std::string>(5, ""));
    EXPECT_EQ(English(), std::vector<std::string>{"Read Remote Control Adjust unsuccessfully!"});
}

// Each set point acts on the plant at once: a question names the row and the
// value, No is the default; No sends and logs nothing, Yes sends once.
TEST_F(RemoteControlPage, EachSetPointAsksFirstAndNoSendsNothing) {
    // Each pair is an edit and the button that sends its value.
    const std::pair<ControlId, ControlId> rows[] = {{Dlg::kSubArrayEdit, Dlg::kSetSubArray},
                                                    {Dlg::kActivePowerEdit, Dlg::kSetActivePower},
                                                    {Dlg::kPercentEdit, Dlg::kSetPercent},
                                                    {Dlg::kPowerFactorEdit, Dlg::kSetPowerFactor},
                                                    {Dlg::kReactivePowerEdit, Dlg::kSetReactivePower}};
    for (const auto& [edit, button] : rows) {
        SCOPED_TRACE(button);
        // Requests and events are cleared for each row, so the counts below cover only this row's
        // two presses.
        link.sim.ClearRequests();
        app.ClearEvents();
        view->Type(edit, "1");
        // The first press is answered No. A box must still appear, offering Yes and No with No as
        // default and quoting the typed value, while nothing is sent or logged.
        view->AnswerMessageBoxes({kIdNo});
        const size_t before = view->MessageBoxes().size();
        Press(button);
        ASSERT_EQ(view->MessageBoxes().size(), before + 1);
        EXPECT_EQ(view->MessageBoxes().back().buttons, MessageButtons::YesNoDefaultNo);
        EXPECT_NE(view->MessageBoxes().back().text.find(" = 1 "), std::string::npos)
            << view->MessageBoxes().back().text;
        EXPECT_TRUE(Sent(0xB0).empty());
        EXPECT_TRUE(English().empty());
        // Answering Yes to the second press sends exactly one 0xB0 request and logs exactly one
        // event.
        view->AnswerMessageBoxes({kIdYes});
        Press(button);
        EXPECT_EQ(Sent(0xB0).size(), 1u);
        EXPECT_EQ(English().size(), 1u);
    }
    // The question names the row as the list does.
    EXPECT_NE(view->MessageBoxes()[0].text.find("text of IDC_LIST_REMOTER_CONTROL_ADJUST_ITEAM1 = 1"),
              std::string::npos);
}

}  // namespace
}  // namespace kelvora
