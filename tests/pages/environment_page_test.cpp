// The environment pages against a real session and the simulator: the
// configuration frame each variant sends, the order of the checks and their
// texts in each language, enabling by the LAN page, the mode box, reset and
// live values.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "link/requests_environment.h"
#include "pages/plant/CEnvironmentPage.h"
#include "sim/handlers_environment.h"
#include "sim/value_cases.h"
#include "support/PageFixture.h"

namespace kelvora {
namespace {

// "01 FF 02" -> bytes.
Bytes FromHex(const std::string& text) {
    Bytes out;
    unsigned v = 0;
    int n = 0;
    // Each pass reads one two-digit hex field. %n stores how many characters that sscanf consumed,
    // including the skipped spaces, and p moves past them. The loop stops when no hex digits
    // remain; for example, "01 FF" gives {0x01, 0xFF}.
    for (const char* p = text.c_str(); sscanf(p, "%2x%n", &v, &n) == 1; p += n) out.push_back(static_cast<uint8_t>(v));
    return out;
}

// Extra English strings for the fixture's language file. The %s in MSG_NUMBER_REFUSED receives a
// field label, so a bad count reads "Register Count: no number".
const char* const kLanguageLines =
    "IDC_STATIC_NUMBER_OF_REGISTER=Register Count:\nIDC_STATIC_READ_FUNTION_CODE=Read Function Code:\n"
    "IDC_COMBOX_MODE_CHOOSE_1=One for all\nIDC_COMBOX_MODE_CHOOSE_2=One per sensor\n"
    "IDC_STATIC_WIND_SPEED=Wind Speed:\nIDC_BUTTON_SET=Set\nMSG_NUMBER_REFUSED=%s: no number\n";

// The per-sensor page (template 231).
struct Ids {
    // Control ids of one row on the per-sensor page: its label, enable box, RTU address edit,
    // register address edit, resolution combo, unit text and live value.
    ControlId label, enable, rtu, address, resolution, unit, value;
};
// Six rows, in the order the checks visit them: wind speed, wind direction, environment
// temperature, assembly temperature, radiation and one-day radiation. The label ids do not rise
// with the rows.
constexpr Ids kRows[] = {
    {1337, 1338, 1271, 1339, 1340, 1383, 1367}, {1395, 1345, 1272, 1346, 1347, 1384, 1371},
    {1353, 1352, 1273, 1354, 1355, 1385, 1375}, {1341, 1342, 1274, 1343, 1344, 1386, 1369},
    {1348, 1349, 1275, 1350, 1351, 1387, 1373}, {1356, 1357, 1276, 1358, 1359, 1388, 1377},
};
// Page-wide controls: the mode combo, register count, read function code, and the Set, clearing
// and Read buttons.
constexpr ControlId kMode = 1327, kCount = 1329, kFunction = 1382, kSet = 1360, kCancel = 1361, kRead = 1378;
// Controls the connection enables and disables (a sample of each kind).
constexpr ControlId kPageSample[] = {1325, 1365, 1326, kMode, kCount,  kFunction, 1330, 2002, 1337, 1338,
                                     1357, 1362, 1364, kSet,  kCancel, 1366,      1367, 1389, 1394, kRead};

class EnvironmentPage : public test::PageFixture<CEnvironmentDlgDistribute> {
public:
    // SetUp connects to the simulator and registers a stub main window so that mode changes have a
    // receiver. TellEnvironment(true) plays the LAN page reporting a connection, which enables the
    // page. Requests are cleared last, so Sent sees only frames caused by the test.
    void SetUp() override {
        WriteLanguage({"IDC_STATIC_ENVIRONMENT_TITLE"}, kLanguageLines);
        ASSERT_TRUE(link.Connect());
        context.windows.Register(PageSlot::MainWindow, &main);
        OpenPage();
        context.windows.TellEnvironment(true);
        link.sim.ClearRequests();
    }
    void SetEnabled(int k, bool on) {
        // The box is pressed only when its state differs from the one wanted, so repeated calls
        // leave the row as it is.
        if ((view->GetCheck(kRows[k].enable) == kChecked) != on) Press(kRows[k].enable);
    }
    // An enabled row: RTU, address and the resolution entry (-1 none).
    void Fill(int k, const std::string& rtu, const std::string& address, int resolution) {
        SetEnabled(k, true);
        view->Type(kRows[k].rtu, rtu);
        view->Type(kRows[k].address, address);
        // The index picks one of the seven entries, from 0.001 up to 1000; -1 leaves none chosen.
        view->SelectCombo(kRows[k].resolution, resolution);
    }
    // Returns all six rows to disabled and empty, so each check case starts from the same page.
    void ClearRows() {
        for (int k = 0; k < 6; ++k) {
            SetEnabled(k, false);
            view->SetText(kRows[k].rtu, "");
            view->SetText(kRows[k].address, "");
            view->SetComboSelection(kRows[k].resolution, -1);
        }
    }
    // Reads the EnvironmentData kept in the session store, which both page variants share.
    EnvironmentData Shared() { return S().Store<EnvironmentData>().Get(); }
    // Stub main window; received collects each message sent to it as {message, wParam, lParam}.
    test::PageStub main;
};

TEST_F(EnvironmentPage, StartsDisabledUntilTheLanPageReportsAConnection) {
    // A second page built by hand, with no TellEnvironment call, to see its state before any
    // connection report.
    CEnvironmentDlgDistribute fresh(context);
    test::FakePageView v(fresh);
    fresh.OnInitDialog();
    for (ControlId id : kPageSample) EXPECT_FALSE(v.IsEnabled(id)) << id;
    for (const Ids& r : kRows)
        for (ControlId id : {r.rtu, r.address, r.resolution, r.unit}) EXPECT_FALSE(v.IsEnabled(id)) << id;
    EXPECT_EQ(v.GetText(1325), "text of IDC_STATIC_ENVIRONMENT_TITLE");
    EXPECT_EQ(v.GetText(1337), "Wind Speed:");
    EXPECT_EQ(v.GetText(1364), "Not found");
    EXPECT_EQ(v.GetText(1383), "m/s");
    EXPECT_EQ(v.Control(1340).comboEntries,
              (std::vector<std::string>{"0.001", "0.01", "0.1", "1", "10", "100", "1000"}));
    EXPECT_EQ(v.ComboSelection(1340), -1);

    // A wParam of 1 reports a connection; the page answers 0.
    EXPECT_EQ(fresh.OnPageMessage(kMsgLanToEnvironment, 1, 0), 0);
    for (ControlId id : kPageSample) EXPECT_TRUE(v.IsEnabled(id)) << id;
    // Row fields stay disabled until their own enable box is checked.
    EXPECT_FALSE(v.IsEnabled(1271));  // rows follow their boxes
    ASSERT_TRUE(v.Click(1338));
    for (ControlId id : {1271, 1339, 1340, 1383}) EXPECT_TRUE(v.IsEnabled(id)) << id;
    EXPECT_EQ(fresh.EnabledSensorCount(), 1);
    // A disconnect disables the page controls but leaves row 0's fields enabled, because they
    // follow their checked box.
    fresh.OnPageMessage(kMsgLanToEnvironment, 0, 0);
    for (ControlId id : kPageSample) EXPECT_FALSE(v.IsEnabled(id)) << id;
    EXPECT_TRUE(v.IsEnabled(1271));
    EXPECT_FALSE(v.Click(1338));  // a disabled box takes no click
    EXPECT_TRUE(v.UnknownIds().empty());
}

TEST_F(EnvironmentPage, EnableBoxesDriveTheirRowsAndTheCount) {
    // Enables rows 1 and 5.
    Press(1345);
    Press(1357);
    EXPECT_EQ(page->EnabledSensorCount(), 2);
    for (ControlId id : {1272, 1346, 1347, 1384, 1276, 1358, 1359, 1388}) EXPECT_TRUE(view->IsEnabled(id)) << id;
    for (ControlId id : {1271, 1339, 1340, 1383}) EXPECT_FALSE(view->IsEnabled(id)) << id;
    // Unchecking row 1 disables its fields and drops the count from 2 to 1.
    Press(1345);
    EXPECT_EQ(page->EnabledSensorCount(), 1);
    for (ControlId id : {1272, 1346, 1347, 1384}) EXPECT_FALSE(view->IsEnabled(id)) << id;
}

TEST_F(EnvironmentPage, SetSendsTheConfigurationWithDisabledRowsAsFfFields) {
    view->Type(kCount, "2");
    view->Type(kFunction, "3");
    Fill(0, "1", "16", 2);   // wind speed, 0.1
    Fill(2, "2", "258", 3);  // ambient temperature, 1
    // A count of 2 matches the two enabled rows, so every check passes and one 0x49 frame goes
    // out.
    Press(kSet);
    ASSERT_EQ(Sent(0x49).size(), 1u);
    // The whole frame is compared byte for byte; the fields of rows 1, 3, 4 and 5, which are
    // disabled, are filled with FF.
    EXPECT_EQ(Sent(0x49)[0].payload,
              FromHex("01 FF 02 03 00 02 00 01 00 10 00 00 00 FF FF 01 00 02 01 00 00 FF FF 00 00 FF FF 00 00 FF FF "
                      "CD CC CC 3D FF FF FF FF 00 00 80 3F FF FF FF FF FF FF FF FF FF FF FF FF "
                      "01 00 FF FF 02 00 FF FF FF FF FF FF"));
    EXPECT_TRUE(view->MessageBoxes().empty());
    EXPECT_EQ(English(), std::vector<std::string>{"Set Environmental monitoring parameter Successfully!"});
    // Each outcome is logged as a pair: one English line and one Chinese line.
    EXPECT_EQ(Chinese(), std::vector<std::string>{"设置环测参数成功!"});
    const sim::EnvironmentState s = link.sim.State<sim::EnvironmentState>();
    EXPECT_EQ(s.mode, 2);
    // The simulator stored row 2's RTU address, 2, so it parsed the frame that was sent.
    EXPECT_EQ(s.sensors[2].rtuAddress, 2);
}

// The checks in their order: register count (a number, then equal to the
// enabled sensors), then row by row RTU address, register address and
// resolution, then the read function code. The first failure wins and
// nothing is sent.
TEST_F(EnvironmentPage, ChecksRunInRowOrderAndTheFirstFailureWins) {
    struct Row {
        int k;
        const char* rtu;
        const char* address;
        int resolution;
    };
    // An empty message means the configuration must be sent. Otherwise it is the exact text of the
    // one message box expected.
    struct Case {
        const char* count;
        std::vector<Row> rows;
        const char* function;
        std::string message;  // empty: sent
    } cases[] = {
        {"x", {{0, "1", "1", 0}}, "3", "Register Count: no number"},
        {"", {{0, "1", "1", 0}}, "3", "Register Count: no number"},
        {"2", {{0, "0", "1", 0}}, "3", "The register count differs from the number of enabled sensors, please check!"},
        {"1", {{0, "0", "1", 0}}, "3", " Wind Speed RTU's Address must in Range(1~255), please check it!"},
        {"1", {{0, "256", "1", 0}}, "3", " Wind Speed RTU's Address must in Range(1~255), please check it!"},
        {"1", {{0, "abc", "1", 0}}, "3", " Wind Speed RTU's Address must in Range(1~255), please check it!"},
        {"1", {{0, "255", "65536", 0}}, "3", "Wind Speed Address must in Range(0~65535), please check it."},
        {"1", {{0, "255", "-1", 0}}, "3", "Wind Speed Address must in Range(0~65535), please check it."},
        {"1", {{0, "255", "", 0}}, "3", "Wind Speed Address must in Range(0~65535), please check it."},
        {"1", {{0, "1", "1", -1}}, "3", "Please choose the Wind Speed resolution, please check it!"},
        {"2",
         {{0, "1", "70000", 0}, {1, "0", "1", 0}},
         "3",
         "Wind Speed Address must in Range(0~65535), please check it."},
        {"2",
         {{0, "1", "1", 0}, {1, "0", "1", 0}},
         "3",
         " Wind Direction RTU's Address must in Range(1~255), please check it!"},
        {"1", {{2, "1", "x", 0}}, "3", "Environment temperature Address must in Range(0~65535), please check it."},
        {"1", {{3, "999", "1", 0}}, "3", " Assembly temperature RTU's Address must in Range(1~255), please check it!"},
        {"1", {{4, "1", "1", -1}}, "3", "Please choose the Radiation resolution, please check it!"},
        // The daily irradiation's RTU check speaks of irradiance.
        {"1", {{5, "0", "1", 0}}, "3", " Radiation RTU's Address must in Range(1~255), please check it!"},
        {"1", {{5, "1", "65536", 0}}, "3", "One-day Radiation's address must in Range(0~65535), please check it."},
        {"1", {{0, "1", "1", 0}}, "x", "Read Function Code: no number"},
        {"1", {{0, "1", "1", 0}}, "65536", "Read Function Code: no number"},
        {"1", {{0, "1", "0", 6}}, "65535", ""},
        {"0", {}, "0", ""},
        {"6",
         {{0, "1", "0", 0},
          {1, "2", "1", 1},
          {2, "3", "2", 2},
          {3, "4", "3", 3},
          {4, "5", "4", 4},
          {5, "255", "65535", 5}},
         "4",
         ""},
    };
    // Counts the cases that sent, so the total can be matched against the English success lines.
    int sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.empty() ? std::string("sent, count ") + c.count : c.message);
        // Each case starts from cleared rows and requests. The count and function code are typed
        // afresh, and the box count is taken first so that only the new box is checked.
        ClearRows();
        link.sim.ClearRequests();
        const size_t boxes = view->MessageBoxes().size();
        view->Type(kCount, c.count);
        view->Type(kFunction, c.function);
        for (const Row& r : c.rows) Fill(r.k, r.rtu, r.address, r.resolution);
        Press(kSet);
        if (c.message.empty()) {
            EXPECT_EQ(view->MessageBoxes().size(), boxes);
            ASSERT_EQ(Sent(0x49).size(), 1u);
            ++sent;
        } else {
            EXPECT_TRUE(Sent(0x49).empty());
            ASSERT_EQ(view->MessageBoxes().size(), boxes + 1);
            EXPECT_EQ(view->MessageBoxes().back().text, c.message);
            // Check failures use the application title as their caption.
            EXPECT_EQ(view->MessageBoxes().back().caption, kApplicationTitle);
        }
    }
    // There is one English line per sent case; failed checks log nothing.
    EXPECT_EQ(English().size(), static_cast<size_t>(sent));
    // The last case: every sensor, every resolution.
    const sim::EnvironmentState s = link.sim.State<sim::EnvironmentState>();
    // The simulator's state comes from the final six-row case, the last one sent.
    EXPECT_EQ(s.registerCount, 6);
    EXPECT_EQ(s.readFunctionCode, 4);
    EXPECT_EQ(s.sensors[5].registerAddress, 65535);
    EXPECT_EQ(s.sensors[5].rtuAddress, 255);
    EXPECT_EQ(s.sensors[5].resolution, (std::array<uint8_t, 4>{0x00, 0x00, 0xC8, 0x42}));  // 100
    EXPECT_EQ(s.sensors[0].resolution, (std::array<uint8_t, 4>{0x6F, 0x12, 0x83, 0x3A}));  // 0.001
}

// Chinese in Chinese, English in any other language.
TEST_F(EnvironmentPage, ChecksSpeakTheCurrentLanguage) {
    struct Case {
        const char* language;
        std::string mismatch, rtu;
    } cases[] = {
        {"Chinese", "寄存器个数设定与使能外围设备不相同，请检查！", "风速RTU地址必须在1~255范围之内，请检查！."},
        {"English", "The register count differs from the number of enabled sensors, please check!",
         " Wind Speed RTU's Address must in Range(1~255), please check it!"},
        {"German", "The register count differs from the number of enabled sensors, please check!",
         " Wind Speed RTU's Address must in Range(1~255), please check it!"},
    };
    // Row 0 keeps RTU 0 in every language. A count of 2 fails the count check, and a count of 1
    // gets past it to fail at row 0's RTU check.
    view->Type(kFunction, "3");
    Fill(0, "0", "1", 0);
    for (const auto& c : cases) {
        app.SelectLanguage(c.language);
        view->Type(kCount, "2");
        Press(kSet);
        view->Type(kCount, "1");
        Press(kSet);
        // The last two boxes are this language's pair: the count mismatch, then the RTU message.
        const auto texts = MessageTexts();
        ASSERT_GE(texts.size(), 2u);
        EXPECT_EQ(texts[texts.size() - 2], c.mismatch) << c.language;
        EXPECT_EQ(texts.back(), c.rtu) << c.language;
    }
    // No frame was sent in any language.
    EXPECT_TRUE(Sent(0x49).empty());
}

TEST_F(EnvironmentPage, CancelClearsTheLoggerAndReadShowsTheLiveValues) {
    Press(kCancel);
    ASSERT_EQ(Sent(0x49).size(), 1u);
    // Clearing sends a 0x49 frame holding the single byte 0x02, which the simulator counts as a
    // reset.
    EXPECT_EQ(Sent(0x49)[0].payload, Bytes{0x02});
    EXPECT_EQ(link.sim.State<sim::EnvironmentState>().resets, 1);

    Press(kRead);
    // The second row's value stays empty while the others are filled from the simulator's
    // readings.
    const std::vector<std::string> values = {"5.2", "", "26.5", "42.2", "860.0", "12.345"};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(view->GetText(kRows[k].value), values[k]) << k;
    EXPECT_EQ(English(), (std::vector<std::string>{"Cancel Environmental monitoring parameter Successfully!",
                                                   "Get real time environmental monitoring parameter Successfully!"}));
    EXPECT_EQ(Chinese(), (std::vector<std::string>{"重置环测参数成功!", "获取实时环测数据成功!"}));

    // Failures log their pairs; the values shown stay.
    Refuse(0x49);
    Press(kRead);
    Press(kCancel);
    // A count of 0 with no rows enabled passes every check, so Set reaches the link and fails
    // there.
    view->Type(kCount, "0");
    view->Type(kFunction, "3");
    Press(kSet);
    // The failed read leaves the last good value on screen.
    EXPECT_EQ(view->GetText(1367), "5.2");
    // Two successes plus three failures give five lines per language: the read failure is third,
    // the clear failure fourth and the set failure fifth.
    EXPECT_EQ(English().size(), 5u);
    EXPECT_EQ(Chinese()[2], "获取实时环测数据失败!");
    EXPECT_EQ(English()[3], "Cancel Environmental monitoring parameter unsuccessfully!");
    EXPECT_EQ(Chinese()[4], "设置环测参数失败!");
    // mainWindow.refreshes is 5 here, one for each logged outcome.
    EXPECT_EQ(mainWindow.refreshes, 5);
}

// Temperatures are signed: -5.0 for a raw 0xFFCE, nothing for 0xFFFF; a
// daily irradiation whose low byte is 0x15 ends the answer and is data.
TEST_F(EnvironmentPage, ReadShowsTemperaturesBelowZeroAndAnAnswerEndingIn0x15) {
    // Two simulator cases are layered: temperatures below zero, and a one-day radiation whose
    // answer ends in 0x15.
    sim::ApplyValueCase(link.sim, sim::ValueCase::kBelowZero);
    sim::ApplyValueCase(link.sim, sim::ValueCase::kNakTail);
    Press(kRead);
    const std::vector<std::string> values = {"5.2", "", "-5.0", "-12.3", "860.0", "12.309"};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(view->GetText(kRows[k].value), values[k]) << k;

    // A raw 0xFFFF on environment temperature shows no value, while the assembly temperature row
    // keeps its negative reading.
    link.sim.WithState<sim::EnvironmentState>([](sim::EnvironmentState& s) { s.raw[2] = 0xFFFF; });
    Press(kRead);
    EXPECT_EQ(view->GetText(kRows[2].value), "");
    EXPECT_EQ(view->GetText(kRows[3].value), "-12.3");
    EXPECT_EQ(English(), std::vector<std::string>(2, "Get real time environmental monitoring parameter Successfully!"));
    EXPECT_EQ(Chinese(), std::vector<std::string>(2, "获取实时环测数据成功!"));
}

// The clearing button wipes the logger's sensor setup: it asks first, saying
// so, with No the default; No sends and logs nothing.
TEST_F(EnvironmentPage, ClearingAsksFirstAndNoSendsNothing) {
    // Queues No as the answer to the next message box, the clearing confirmation.
    view->AnswerMessageBoxes({kIdNo});
    Press(kCancel);
    ASSERT_EQ(view->MessageBoxes().size(), 1u);
    // The confirmation offers Yes and No, with No preselected.
    EXPECT_EQ(view->MessageBoxes()[0].buttons, MessageButtons::YesNoDefaultNo);
    EXPECT_NE(view->MessageBoxes()[0].text.find("sensor setup in the logger"), std::string::npos);
    EXPECT_TRUE(Sent(0x49).empty());
    EXPECT_EQ(link.sim.State<sim::EnvironmentState>().resets, 0);
    EXPECT_TRUE(English().empty());
    // Yes lets the single clearing frame go out, and the simulator counts one reset.
    view->AnswerMessageBoxes({kIdYes});
    Press(kCancel);
    EXPECT_EQ(Sent(0x49).size(), 1u);
    EXPECT_EQ(link.sim.State<sim::EnvironmentState>().resets, 1);
}

TEST_F(EnvironmentPage, ModeBoxStartsPerSensorAndAsksTheMainWindowForTheChosenVariant) {
    EXPECT_EQ(view->Control(kMode).comboEntries, (std::vector<std::string>{"One for all", "One per sensor"}));
    // The per-sensor page starts on entry 1 and writes that mode into the shared store.
    EXPECT_EQ(view->ComboSelection(kMode), 1);
    EXPECT_EQ(Shared().EnvironmentMode, 1);

    // Choosing entry 0 updates the store and sends kMsgEnvironmentToMain to the main window, with
    // the chosen index as wParam.
    view->SelectCombo(kMode, 0);
    EXPECT_EQ(Shared().EnvironmentMode, 0);
    ASSERT_EQ(main.received.size(), 1u);
    EXPECT_EQ(main.received[0], (std::vector<int>{kMsgEnvironmentToMain, 0, 0}));
    // Relabelling keeps the choice: the box says which variant is shown.
    page->ApplyLanguage();
    EXPECT_EQ(view->ComboSelection(kMode), 0);
    EXPECT_EQ(view->ComboCount(kMode), 2);
    view->SelectCombo(kMode, 1);
    EXPECT_EQ(main.received.back(), (std::vector<int>{kMsgEnvironmentToMain, 1, 0}));
    // Selecting -1 sends no message, and the store keeps mode 1.
    view->SelectCombo(kMode, -1);  // no entry: nothing happens
    EXPECT_EQ(main.received.size(), 2u);
    EXPECT_EQ(Shared().EnvironmentMode, 1);
}

// ---------------------------------------------------------------- one RTU address for all sensors

constexpr ControlId kOneEnable[] = {1251, 1252, 1253, 1254, 1255, 1256};
constexpr ControlId kOneAddress[] = {1259, 1261, 1263, 1265, 1267, 1269};
constexpr ControlId kOneResolution[] = {1180, 1181, 1182, 1183, 1184, 1185};
constexpr ControlId kOneValue[] = {1260, 1262, 1264, 1266, 1268, 1270};
// The one-address page's own ids: the common RTU edit, register count, function code, mode combo
// and Set.
constexpr ControlId kCommonRtu = 1205, kOneCount = 1206, kOneFunction = 1379, kOneMode = 1312, kOneSet = 1000;

// Same flow as the per-sensor fixture, but no main window is registered and no title key is
// written.
class OneAddressPage : public test::PageFixture<CEnvironmentSetDlg> {
public:
    void SetUp() override {
        WriteLanguage({}, kLanguageLines);
        ASSERT_TRUE(link.Connect());
        OpenPage();
        context.windows.TellEnvironment(true);
        link.sim.ClearRequests();
    }
};

// The common address is 17 (0x11). Only row 4 is enabled, with register address 8192 and the first
// resolution entry.
TEST_F(OneAddressPage, SendsTheCommonAddressInModeOneWithNoRowAddresses) {
    view->Type(kCommonRtu, "17");
    view->Type(kOneCount, "1");
    view->Type(kOneFunction, "4");
    Press(kOneEnable[4]);
    view->Type(kOneAddress[4], "8192");
    view->SelectCombo(kOneResolution[4], 0);
    Press(kOneSet);
    ASSERT_EQ(Sent(0x49).size(), 1u);
    // Byte 1 holds 0x11, the typed common address, and byte 2 holds mode one.
    EXPECT_EQ(Sent(0x49)[0].payload,
              FromHex("01 11 01 04 00 01 00 00 00 FF FF 00 00 FF FF 00 00 FF FF 00 00 FF FF 01 00 00 20 00 00 FF FF "
                      "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF 6F 12 83 3A FF FF FF FF "
                      "FF FF FF FF FF FF FF FF FF FF FF FF"));
    EXPECT_EQ(English(), std::vector<std::string>{"Set Environmental monitoring parameter Successfully!"});
}

TEST_F(OneAddressPage, CommonAddressIsCheckedAfterTheCountAndBeforeTheRows) {
    // The common-address message has no sensor name before "RTU", unlike the per-row text.
    const std::string rtu = " RTU's Address must in Range(1~255), please check it!";
    struct Case {
        const char* count;
        const char* common;
        const char* address;
        std::string message;
    } cases[] = {
        {"2", "0", "x", "The register count differs from the number of enabled sensors, please check!"},
        {"1", "0", "x", rtu},
        {"1", "256", "1", rtu},
        {"1", "", "1", rtu},
        {"1", "255", "65536", "Wind Speed Address must in Range(0~65535), please check it."},
        {"1", "1", "65535", ""},
    };
    // Row 0 is enabled and given a resolution once; each case changes only the count, the common
    // address and row 0's address.
    view->Type(kOneFunction, "3");
    Press(kOneEnable[0]);
    view->SelectCombo(kOneResolution[0], 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        link.sim.ClearRequests();
        const size_t boxes = view->MessageBoxes().size();
        view->Type(kOneCount, c.count);
        view->Type(kCommonRtu, c.common);
        view->Type(kOneAddress[0], c.address);
        Press(kOneSet);
        if (c.message.empty()) {
            ASSERT_EQ(Sent(0x49).size(), 1u);
            // Byte 1 carries the common address, 1 in this last case.
            EXPECT_EQ(Sent(0x49)[0].payload[1], 1);
        } else {
            EXPECT_TRUE(Sent(0x49).empty());
            ASSERT_EQ(view->MessageBoxes().size(), boxes + 1);
            EXPECT_EQ(view->MessageBoxes().back().text, c.message);
        }
    }
    // The count of 1 and row 0 are still valid here, so typing 0 as common address fails the RTU
    // check in Chinese.
    app.SelectLanguage("Chinese");
    view->Type(kCommonRtu, "0");
    Press(kOneSet);
    EXPECT_EQ(MessageTexts().back(), " RTU地址必须在1~255范围之内，请检查！.");
}

// Both variants show the live values of the last successful read and the
// mode chosen on either.
TEST_F(OneAddressPage, ShowsTheSharedModeAndValuesWhenShown) {
    // Before any per-sensor page writes the store, the session's mode is 0.
    EXPECT_EQ(view->ComboSelection(kOneMode), 0);  // the session's mode before any per-sensor page
    S().Store<EnvironmentData>().Update([](EnvironmentData& d) {
        d.EnvironmentMode = 1;
        d.environmentTexts = {"1.0", "90", "", "", "", "0.001"};
    });
    view->Type(kCommonRtu, "9");
    // ShowWindow(true) reloads the mode and the live values from the store.
    page->ShowWindow(true);
    EXPECT_EQ(view->ComboSelection(kOneMode), 1);
    EXPECT_EQ(view->GetText(kOneValue[0]), "1.0");
    EXPECT_EQ(view->GetText(kOneValue[1]), "90");
    EXPECT_EQ(view->GetText(kOneValue[5]), "0.001");
    EXPECT_EQ(view->GetText(kCommonRtu), "9");  // what was typed stays

    view->SelectCombo(kOneMode, 0);  // no main window here: only the mode changes
    EXPECT_EQ(S().Store<EnvironmentData>().Get().EnvironmentMode, 0);
}

}  // namespace
}  // namespace kelvora
