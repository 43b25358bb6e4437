// The GPRS page against a real session and a version-2 simulator: the
// watch and its shared notices, the APN request and its refusals, the
// masked password, the signal display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/requests_gprs.h"
#include "link/requests_lan.h"
#include "log/diag_log.h"
#include "pages/settings/CGPRSDialog.h"
#include "platform/codepage.h"
#include "sim/handlers_gprs.h"
#include "support/PageFixture.h"

namespace kelvora {
namespace {

using Dlg = CGPRSDialog;

// The controls the connection watch enables or disables as one set; AllEnabled compares each of
// them with the state it is asked about.
constexpr ControlId kWatched[] = {1031, 1002, 1050, 1051, 1052, 1016, 1017, 1018, 1047, 1019};

class GprsPage : public test::PageFixture<CGPRSDialog> {
public:
    // The fixture argument picks the simulator's protocol version, so this page runs against the
    // version-2 handlers.
    GprsPage() : PageFixture(2) {}
    void SetUp() override {
        // Keys in the first list get the placeholder "text of KEY", as checked at start-up; the
        // key=value lines give real texts, and the %s of the refusal receives the field's label,
        // so a refused APN reads "APN: too long".
        WriteLanguage({"IDC_BUTTON_BASE_STATION_GET", "IDC_STATIC_TEXT_APNCONFIG_GPRS"},
                      "IDC_STATIC_GPRA_APN=APN:\nIDC_STATIC_GPRS_USER=User:\nIDC_STATIC_GPRS_PASSWORD=Password：\n"
                      "MSG_GPRS_TEXT_REFUSED=%s: too long\n");
        OpenPage();
    }
    // Connected, with the clock notice of the connection given and cleared away.
    void Connect() {
        // One tick after connecting lets the watch report the clock notice of the new connection;
        // clearing requests and events afterwards means each test sees only what it causes itself.
        ASSERT_TRUE(link.Connect());
        page->OnTimer(Dlg::kPollTimer);
        link.sim.ClearRequests();
        app.ClearEvents();
    }
    // nextLevel is reset to 0 so the next signal check reads the first level given, then each
    // later check reads the next one.
    void Levels(std::vector<uint8_t> levels) {
        link.sim.WithState<sim::GprsState>([&](sim::GprsState& g) {
            g.signalLevels = levels;
            g.nextLevel = 0;
        });
    }
    // Returns false at the first control in the other state, so true means every watched control
    // matches.
    bool AllEnabled(bool enabled) const {
        for (ControlId id : kWatched)
            if (view->IsEnabled(id) != enabled) return false;
        return true;
    }
};

TEST_F(GprsPage, StartsDisabledWithTheIconHiddenAndItsWatchDeclared) {
    EXPECT_TRUE(AllEnabled(false));
    EXPECT_FALSE(view->IsShown(Dlg::kSignalIcon));
    // The watch runs every 3000 ms.
    EXPECT_EQ(view->Timers().at(Dlg::kPollTimer), 3000u);
    EXPECT_EQ(view->GetText(1002), "text of IDC_BUTTON_BASE_STATION_GET");
    EXPECT_EQ(view->GetText(1204), "text of IDC_STATIC_TEXT_APNCONFIG_GPRS");
    EXPECT_TRUE(view->IsMasked(Dlg::kPasswordEdit));
    EXPECT_TRUE(English().empty());
}

TEST_F(GprsPage, WatchSharesTheFailureNoticeAndClearsTheLogOnceWhenConnected) {
    // Nothing tried yet: no advice about the PC's address.
    page->OnTimer(Dlg::kPollTimer);
    EXPECT_TRUE(English().empty());
    // Attempts that really fail (nothing listens on port 1).
    const int port = S().Port();
    S().SetPort(1);
    S().StartScanThread();
    // Waiting for at least two failed attempts makes sure a real failure has happened before the
    // watch ticks.
    ASSERT_TRUE(test::WaitUntil([&] { return S().ConnectAttempt() >= 2; }));
    page->OnTimer(Dlg::kPollTimer);
    // The second tick checks that the notice is given only once: the failureNoticeShown flag is
    // set by the first one.
    page->OnTimer(Dlg::kPollTimer);
    // The address tried is not the factory one: the notice names it and its port.
    EXPECT_EQ(English(), std::vector<std::string>{"DataLogger connection failure! No answer from " + S().IpAddress() +
                                                  " port 1. Please check that the computer is on the network of "
                                                  "that address, or click 'Scan' to search."});
    EXPECT_EQ(Chinese(), std::vector<std::string>{"连接DataLogger失败！" + S().IpAddress() +
                                                  " 端口 1 无应答。请确认电脑与该地址在同一网络中，"
                                                  "或点击“扫描”进行自动搜索。"});
    // The flag sits in a store the session shares between pages, so the LAN page sees it too (see
    // the next test).
    EXPECT_TRUE(S().Store<ConnectionNotices>().Get().failureNoticeShown);
    EXPECT_TRUE(page->ClearLogOnReconnect());
    EXPECT_TRUE(AllEnabled(false));

    S().SetPort(port);  // the next attempt finds the logger
    ASSERT_TRUE(link.Connect());
    page->OnTimer(Dlg::kPollTimer);
    EXPECT_TRUE(AllEnabled(true));
    // Reconnecting clears the main window's event list exactly once, and ClearLogOnReconnect drops
    // to false, so later ticks do not clear it again.
    EXPECT_EQ(mainWindow.clears, 1);
    EXPECT_FALSE(page->ClearLogOnReconnect());
    // The list was cleared before the clock notice of this connection went in.
    ASSERT_EQ(English().size(), 1u);
    EXPECT_EQ(English()[0],
              "Set time of Harvo successfully, if there is time zone difference, please click 'Set "
              "Time' button to set manually!");
    EXPECT_FALSE(S().timeSyncNotice.load());
    // The start-up read of the APN settings shows on the page.
    EXPECT_EQ(view->GetText(1016), "cmnet");
    EXPECT_EQ(view->GetText(1017), "harvo");
    EXPECT_EQ(view->GetText(1018), "pv2023");
    link.sim.ClearRequests();
    // A further connected tick neither clears the list again nor adds a notice.
    page->OnTimer(Dlg::kPollTimer);
    EXPECT_EQ(mainWindow.clears, 1);
    EXPECT_EQ(English().size(), 1u);
    // The watch itself sends nothing.
    EXPECT_TRUE(SentFunctions().empty());
}

TEST_F(GprsPage, ANoticeTheLanPageGaveIsNotRepeated) {
    // Setting the shared flag before any tick stands for another page having already given the
    // notice.
    S().Store<ConnectionNotices>().Update([](ConnectionNotices& n) { n.failureNoticeShown = true; });
    page->OnTimer(Dlg::kPollTimer);
    EXPECT_TRUE(English().empty());
    EXPECT_FALSE(page->ClearLogOnReconnect());
}

TEST_F(GprsPage, EditsGoToTheSessionAsTypedAndTheWatchKeepsThem) {
    Connect();
    // Text is stored as typed, trailing space included; trimming happens only when Set sends it.
    view->Type(1016, "my ");
    EXPECT_EQ(S().Core().apnTexts[0], "my ");
    page->OnTimer(Dlg::kPollTimer);
    EXPECT_EQ(view->GetText(1016), "my ");
    view->Type(1018, "x");
    EXPECT_EQ(S().Core().apnTexts[2], "x");
}

TEST_F(GprsPage, SetSendsTheTrimmedTextsAsLengthPrefixedFields) {
    Connect();
    view->Type(1016, " cmnet ");
    view->Type(1017, "");
    view->Type(1018, "");
    Press(Dlg::kSetButton);
    ASSERT_EQ(Sent(0x35).size(), 1u);
    // Each of the three fields is two fixed bytes, a length byte and the trimmed text; " cmnet "
    // goes out as length 5 and the empty user and password as length 0.
    EXPECT_EQ(Sent(0x35)[0].payload,
              (Bytes{0xAA, 0x55, 0x05, 'c', 'm', 'n', 'e', 't', 0xAA, 0x55, 0x00, 0xAA, 0x55, 0x00}));
    EXPECT_EQ(S().Core().apnTexts[0], "cmnet");
    EXPECT_EQ(link.sim.Core().apn, "cmnet");
    EXPECT_EQ(English(), std::vector<std::string>{"Set APN Configuration Successfully!"});
    EXPECT_EQ(Chinese(), std::vector<std::string>{"APN配置成功!"});

    // Refuse makes the simulator turn down function 0x35, so the second Set logs the failure text
    // in both languages.
    Refuse(0x35);
    Press(Dlg::kSetButton);
    EXPECT_EQ(English().back(), "Set APN Configuration unsuccessfully!");
    EXPECT_EQ(Chinese().back(), "APN配置失败!");
}

// The limit counts UTF-8 bytes: 255 passes and 256 is refused, and 86 three-byte characters make
// 258 bytes, which is refused although it is only 86 characters.
TEST_F(GprsPage, TextsBeyond255BytesAreRefusedNamingTheField) {
    Connect();
    struct Case {
        ControlId edit;
        std::string text;
        const char* refusal;  // null: sent
    } cases[] = {
        {1016, std::string(256, 'a'), "APN: too long"},
        {1016, std::string(255, 'a'), nullptr},
        {1017, std::string(300, 'u'), "User: too long"},
        {1017, "u", nullptr},
        {1018, std::string(256, 'p'), "Password: too long"},
        // 86 characters of three bytes each in UTF-8.
        {1018,
         [] {
             std::string s;
             for (int i = 0; i < 86; ++i) s += "密";
             return s;
         }(),
         "Password: too long"},
        {1018, " p ", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        link.sim.ClearRequests();
        const size_t boxes = view->MessageBoxes().size();
        view->Type(c.edit, c.text);
        Press(Dlg::kSetButton);
        if (c.refusal) {
            EXPECT_TRUE(Sent(0x35).empty());
            ASSERT_EQ(view->MessageBoxes().size(), boxes + 1);
            EXPECT_EQ(view->MessageBoxes().back().text, c.refusal);
        } else {
            EXPECT_EQ(Sent(0x35).size(), 1u);
            EXPECT_EQ(view->MessageBoxes().size(), boxes);
        }
        // A refused text is cleared, because a long text left in one edit would make Set refuse
        // every later case too.
        if (c.refusal) view->Type(c.edit, "");
    }
    // The last accepted password " p " arrives trimmed; the three accepted cases give the three
    // success events counted below.
    EXPECT_EQ(link.sim.Core().apnPassword, "p");
    EXPECT_EQ(English().size(), 3u);
}

TEST_F(GprsPage, PasswordIsMaskedUntilShownAndNeverReachesTheDiagnosticLog) {
    const std::string log = program.path() + "/kelvora.log";
    // The diagnostic log goes to a file for this test, and Redirect("") stops that before the file
    // is read back.
    diaglog::Redirect(log);
    Connect();
    EXPECT_TRUE(view->IsMasked(Dlg::kPasswordEdit));
    Press(Dlg::kShowPassword);
    EXPECT_FALSE(view->IsMasked(Dlg::kPasswordEdit));
    Press(Dlg::kShowPassword);
    EXPECT_TRUE(view->IsMasked(Dlg::kPasswordEdit));

    const std::string secret = "Qz7-secret-Kv";
    view->Type(1018, secret);
    Press(Dlg::kSetButton);
    Press(Dlg::kCheckButton);
    ASSERT_EQ(link.sim.Core().apnPassword, secret);
    diaglog::Redirect("");
    // The log file is UTF-16LE, so it is converted before it is searched.
    const std::string written = platform::Utf16LeToUtf8(test::ReadFile(log));
    EXPECT_NE(written.find("Enter("), std::string::npos);  // the log was written to
    EXPECT_EQ(written.find(secret), std::string::npos);
    // The secret's leading bytes must not appear as a hex dump either.
    EXPECT_EQ(written.find("51 7A 37"), std::string::npos);  // nor as hexadecimal bytes
}

TEST_F(GprsPage, SignalShowsPercentAndIconFromTheLevel) {
    Connect();
    Levels({25, 21, 0, 30, 5, 6, 11, 16});
    struct Case {
        const char* text;
        int icon;
    } cases[] = {{"100%", 5}, {"84%", 5}, {"0%", 0}, {"100%", 5}, {"20%", 1}, {"24%", 2}, {"44%", 3}, {"64%", 4}};
    for (const auto& c : cases) {
        Press(Dlg::kCheckButton);
        EXPECT_EQ(view->GetText(Dlg::kSignalEdit), c.text);
        EXPECT_EQ(view->Image(Dlg::kSignalIcon), Dlg::kSignalIconFirst + c.icon) << c.text;
        EXPECT_TRUE(view->IsShown(Dlg::kSignalIcon));
    }
    EXPECT_TRUE(page->SignalShown());
    EXPECT_EQ(English(), std::vector<std::string>(8, "Get Signal Intensity Successfully!"));
    EXPECT_EQ(Chinese(), std::vector<std::string>(8, "成功获取信号强度!"));
}

TEST_F(GprsPage, AFailedCheckShowsTheLevelReadBefore) {
    Connect();
    Levels({11});
    // The successful check reads level 11 (44%, icon 3); the refused check then puts that stored
    // level back into the emptied edit.
    Press(Dlg::kCheckButton);
    Refuse(0x36);
    view->SetText(Dlg::kSignalEdit, "");
    Press(Dlg::kCheckButton);
    EXPECT_EQ(view->GetText(Dlg::kSignalEdit), "44%");
    EXPECT_EQ(view->Image(Dlg::kSignalIcon), Dlg::kSignalIconFirst + 3);
    EXPECT_EQ(English().back(), "Get Signal Intensity unsuccessfully!");
    EXPECT_EQ(Chinese().back(), "获取信号强度失败!");
    // From now on every tick redraws the signal from the session.
    S().Store<GprsData>().Update([](GprsData& d) { d.signalLevel = 41; });
    page->OnTimer(Dlg::kPollTimer);
    EXPECT_EQ(view->GetText(Dlg::kSignalEdit), "100%");
}

TEST_F(GprsPage, ShownPageRunsItsWatchAndRelabels) {
    view->SetText(1002, "stale");
    for (ControlId id : kWatched) view->Enable(id, true);
    // Showing the page relabels the button, replacing "stale", and runs the watch at once,
    // disabling the controls enabled by hand.
    page->ShowWindow(true);
    EXPECT_EQ(view->GetText(1002), "text of IDC_BUTTON_BASE_STATION_GET");
    EXPECT_TRUE(AllEnabled(false));  // the watch ran: nothing is connected
}

TEST(GprsSignal, PercentAndIconRules) {
    struct Case {
        int level, percent, icon;
    } cases[] = {{0, 0, 0},   {1, 4, 1},   {5, 20, 1},  {6, 24, 2},  {10, 40, 2},  {11, 44, 3},
                 {15, 60, 3}, {16, 64, 4}, {20, 80, 4}, {21, 84, 5}, {25, 100, 5}, {255, 100, 5}};
    for (const auto& c : cases) {
        EXPECT_EQ(CGPRSDialog::SignalPercent(c.level), c.percent) << c.level;
        EXPECT_EQ(CGPRSDialog::SignalIconLevel(c.percent), c.icon) << c.level;
    }
}

}  // namespace
}  // namespace kelvora
