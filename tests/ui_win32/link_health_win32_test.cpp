// The link health dialog of the Win32 window under Wine: opened from the
// logger panel, its counters after a refused poll, typed options refused,
// a communication test to its end, and a support bundle written with the
// Windows build's zip writer and read back (left at build-win/health/ for
// scripts/windows-ui-test to open with Python's zipfile).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "app/AppContext.h"
#include "health/zip_read_back.h"
#include "link/TarnDataLog.h"
#include "pages/main/COstrelDlg.h"
#include "platform/files.h"
#include "sim/LoggerSimulator.h"
#include "support/fast_link.h"
#include "ui_win32/contract/Win32ModalRunner.h"
#include "ui_win32/contract/Win32UiDispatcher.h"
#include "ui_win32/health/LinkHealthDialog.h"
#include "ui_win32/main/MainWindow.h"
#include "ui_win32/support/Text.h"
#include "win32_support.h"
#include "win32_window.h"

namespace kelvora {
namespace {

using win::LinkHealthDialog;
using Row = LinkHealthPresenter::CounterRow;

// Fixture for the link health dialog tests, connected to the simulated logger in English before
// each test; each test opens its own dialog through Open and owns it through the returned pointer.
struct LinkHealthWin32Test : test::Win32WindowFixture {
    void SetUp() override {
        LinkTiming timing = test::FastTiming();
        timing.pollPeriodMs = 3600000;  // no keep-alive: the test's queries are the only ones
        // The timing is changed before Prepare receives it, so that change has to come first.
        Prepare(timing);
        app.PrepareSettingsFile("");
        app.SelectLanguage("English");
        ConnectToSimulator();
    }
    // The snapshot provider is moved into the dialog and is empty unless a test passes one;
    // pumping after Show lets the window draw before any control is read.
    std::unique_ptr<LinkHealthDialog> Open(SnapshotProvider snapshot = {}) {
        auto dialog = std::make_unique<LinkHealthDialog>(context, font, std::move(snapshot), nullptr);
        dialog->Show();
        test::Pump();
        return dialog;
    }
    // SendMessageW is synchronous, so the button's handler, including any message box it raises,
    // has finished when this returns.
    static void Click(const LinkHealthDialog& d, int id) { SendMessageW(d.Control(id), BM_CLICK, 0, 0); }
    // Sets the edit's text directly from UTF-8 without key messages, so the dialog only sees the
    // text when a button reads it.
    static void Type(const LinkHealthDialog& d, int id, const std::string& text) {
        SetWindowTextW(d.Control(id), win::Wide(text).c_str());
    }
    // Value controls have consecutive ids, one per row, so for example the kReconnects row is read
    // from kCounterValueFirst + kReconnects.
    static std::string Counter(const LinkHealthDialog& d, int row) {
        return d.ControlText(LinkHealthDialog::kCounterValueFirst + row);
    }
    // A save failure is reported with EXPECT, so the test goes on without its screenshot.
    static void Shot(HWND window, const std::string& name) {
        const test::Capture capture = test::CaptureWindow(window);
        const std::string path = test::ScreenshotDirectory() + "/win32-" + name + ".bmp";
        EXPECT_TRUE(capture.SaveBmp(path)) << path;
    }
};

TEST_F(LinkHealthWin32Test, CountersAfterARefusedPoll) {
    auto dialog = Open();
    EXPECT_EQ(dialog->ControlText(LinkHealthDialog::kCounterLabelFirst + Row::kRequestsSent),
              app.LookupString("IDC_LINK_REQUESTS_SENT"));
    // The simulator will refuse one query, so the probe that follows should bring the
    // refused-answers counter to 1.
    logger.InjectFault(9, sim::Fault::Refuse(1));
    session->ProbeLoggerVersion();
    // The answer rows start at kAnswersFirst with one row per LinkOutcome, offset by the outcome's
    // value.
    const int refused = Row::kAnswersFirst + static_cast<int>(LinkOutcome::kRefused);
    // The dialog's own timer redraws them.
    ASSERT_TRUE(test::PumpUntil([&] { return Counter(*dialog, refused) == "1"; })) << Counter(*dialog, refused);
    // The snapshot is taken only after the dialog shows the refusal, so both sides should agree.
    const LinkCounterSnapshot s = session->CounterSnapshot();
    EXPECT_EQ(Counter(*dialog, Row::kRequestsSent), std::to_string(s.requestsSent));
    EXPECT_EQ(Counter(*dialog, Row::kAnswersFirst), std::to_string(s.Answers(LinkOutcome::kOk)));
    EXPECT_EQ(Counter(*dialog, Row::kReconnects), "0");
    const std::string since = Counter(*dialog, Row::kConnectedSince);
    ASSERT_EQ(since.size(), 19u) << since;  // "2026-12-14 09:05:07"
    // In the 19-character form, index 4 is the date's first dash and index 13 is the time's first
    // colon.
    EXPECT_EQ(since[4], '-');
    EXPECT_EQ(since[13], ':');
    // The all-dash text means that no round trip has been measured, so after the probe it must not
    // be shown.
    EXPECT_NE(Counter(*dialog, Row::kRoundTrip), "- / - / - ms");
    Shot(dialog->Handle(), "link-health-counters-en");
}

TEST_F(LinkHealthWin32Test, TypedOptionsOutOfRangeAreRefusedNamingTheField) {
    auto dialog = Open();
    // Each case names the field that should lead the error message; with 1001 and 0 only the count
    // is out of range, since CommunicationTestCompletes accepts a spacing of 0.
    const struct {
        const char *count, *spacing, *field;
    } cases[] = {{"0", "500", "Queries"},
                 {"abc", "500", "Queries"},
                 {"1001", "0", "Queries"},
                 {"5", "60001", "Spacing (ms)"},
                 {"5", "-1", "Spacing (ms)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.count) + " / " + c.spacing);
        // Taken before each attempt, so that any query a refused start sent would raise the count.
        const uint64_t sent = session->CounterSnapshot().requestsSent;
        Type(*dialog, LinkHealthDialog::kCountEdit, c.count);
        Type(*dialog, LinkHealthDialog::kSpacingEdit, c.spacing);
        // Armed before the click because the message box is modal and the click does not return
        // until it is answered.
        auto box = test::AnswerNextMessageBox(IDOK);
        Click(*dialog, LinkHealthDialog::kStart);
        ASSERT_TRUE(box->seen);
        // rfind from 0 is a prefix test, so the message has to begin with, for example,
        // "Queries:".
        EXPECT_EQ(box->text.rfind(win::Wide(c.field) + L":", 0), 0u) << win::Narrow(box->text);
        EXPECT_FALSE(dialog->Presenter().TestRunning());
        EXPECT_TRUE(IsWindowEnabled(dialog->Control(LinkHealthDialog::kStart)));
        // Lets queued work run, so that a send arriving late would still show in the count.
        test::Pump();
        EXPECT_EQ(session->CounterSnapshot().requestsSent, sent);
    }
}

TEST_F(LinkHealthWin32Test, CommunicationTestCompletes) {
    // With one refusal injected, one of the five queries is refused.
    logger.InjectFault(9, sim::Fault::Refuse(1));
    auto dialog = Open();
    Type(*dialog, LinkHealthDialog::kCountEdit, "5");
    Type(*dialog, LinkHealthDialog::kSpacingEdit, "0");
    Click(*dialog, LinkHealthDialog::kStart);
    // Start is disabled and Cancel enabled while the run is going, and the reverse once it ends.
    EXPECT_TRUE(dialog->Presenter().TestRunning());
    EXPECT_FALSE(IsWindowEnabled(dialog->Control(LinkHealthDialog::kStart)));
    EXPECT_TRUE(IsWindowEnabled(dialog->Control(LinkHealthDialog::kCancel)));
    ASSERT_TRUE(test::PumpUntil([&] { return !dialog->Presenter().TestRunning(); }));
    HWND progress = dialog->Control(LinkHealthDialog::kProgress);
    // With FALSE, PBM_GETRANGE returns the upper limit, which matches the five queries asked.
    EXPECT_EQ(SendMessageW(progress, PBM_GETRANGE, FALSE, 0), 5);
    EXPECT_EQ(SendMessageW(progress, PBM_GETPOS, 0, 0), 5);
    const std::string result = dialog->ControlText(LinkHealthDialog::kResult);
    // Only the first line is compared; the refused answer counts as answered, so nothing is lost.
    EXPECT_EQ(result.substr(0, result.find('\n')), "5 of 5 answered (1 refused), 0 lost (0.0 %)") << result;
    EXPECT_EQ(Counter(*dialog, Row::kAnswersFirst + static_cast<int>(LinkOutcome::kRefused)), "1");
    EXPECT_TRUE(IsWindowEnabled(dialog->Control(LinkHealthDialog::kStart)));
    EXPECT_FALSE(IsWindowEnabled(dialog->Control(LinkHealthDialog::kCancel)));
    ASSERT_FALSE(app.englishEvents().empty());
    EXPECT_EQ(app.englishEvents().back().text, "Communication test: 5 of 5 answered, 0 lost (0.0%)!");
    EXPECT_EQ(app.chineseEvents().back().text, "通讯测试：5次中5次应答，丢失0次(0.0%)!");
    Shot(dialog->Handle(), "link-health-test-en");
}

TEST_F(LinkHealthWin32Test, SupportBundleHoldsItsFiles) {
    // Logged in both languages, so each event file in the bundle should contain its own text.
    app.LogEvent("Set CT Successfully!", "设置CT成功!");
    // The provider's JSON holds a password that the bundle must write masked, as checked on
    // snapshot.json below.
    auto dialog = Open([] { return std::optional<std::string>(R"({"groups":{"gprs":{"apnPassword":"x1"}}})"); });
    // Left where scripts/windows-ui-test opens it with Python's zipfile.
    const std::string folder = platform::ProgramDirectory() + "/../health";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/support-bundle.zip";
    std::string suggested;
    // Replaces the save dialog: it records the suggested name and always answers with the fixed
    // path.
    dialog->SetFileChooser([&](const std::string& name) -> std::optional<std::string> {
        suggested = name;
        return path;
    });
    auto box = test::AnswerNextMessageBox(IDOK);
    Click(*dialog, LinkHealthDialog::kBundle);
    ASSERT_TRUE(box->seen);
    EXPECT_NE(box->text.find(win::Wide(path)), std::wstring::npos) << win::Narrow(box->text);
    EXPECT_EQ(suggested.rfind("kelvora-support-", 0), 0u) << suggested;
    // The suggested name must have the length of the prefix plus a date-time stamp of the
    // example's form.
    EXPECT_EQ(suggested.size(), std::string("kelvora-support-20261214-090507.zip").size()) << suggested;
    EXPECT_EQ(app.englishEvents().back().text, "Support bundle saved!");

    std::string bytes;
    // Reads at most 64 MiB (64 << 20 = 67108864 bytes); 0 means the read succeeded.
    ASSERT_EQ(platform::ReadInputFile(path, 64u << 20, &bytes), 0);
    const test::ZipRead zip = test::ReadZipBytes(bytes);
    ASSERT_EQ(zip.problem, "");
    std::set<std::string> names;
    std::map<std::string, std::string> files;
    for (const auto& e : zip.entries) {
        // Bit 11 of the ZIP general purpose flags marks the entry name as UTF-8.
        EXPECT_TRUE(e.flags & (1u << 11)) << e.name;
        // Entries under logs/ are left out of the exact name comparison but are still kept in
        // files.
        if (e.name.rfind("logs/", 0) != 0) names.insert(e.name);
        files[e.name] = e.content;
    }
    EXPECT_EQ(names, (std::set<std::string>{"setting.ini", "version.txt", "link-counters.txt", "events-english.txt",
                                            "events-chinese.txt", "snapshot.json"}));
    EXPECT_NE(files["version.txt"].find("platform: Windows"), std::string::npos) << files["version.txt"];
    EXPECT_NE(files["version.txt"].find(", Win32\n"), std::string::npos) << files["version.txt"];
    EXPECT_NE(files["events-english.txt"].find("Set CT Successfully!"), std::string::npos);
    EXPECT_NE(files["events-chinese.txt"].find("设置CT成功!"), std::string::npos);
    EXPECT_NE(files["snapshot.json"].find(R"("apnPassword": "********")"), std::string::npos) << files["snapshot.json"];
    EXPECT_NE(files["link-counters.txt"].find("requests sent: "), std::string::npos);

    // A folder that is not there: the reason, and nothing written.
    box = test::AnswerNextMessageBox(IDOK);
    dialog->SetFileChooser([&](const std::string&) { return std::optional<std::string>(dir.File("none/b.zip")); });
    Click(*dialog, LinkHealthDialog::kBundle);
    ASSERT_TRUE(box->seen);
    // Only the first ten characters of the failure text are compared, because the reason follows
    // them.
    EXPECT_EQ(box->text.rfind(win::Wide(app.LookupString("MSG_LINK_BUNDLE_FAILED")).substr(0, 10), 0), 0u)
        << win::Narrow(box->text);
    EXPECT_EQ(app.englishEvents().back().text, "Support bundle unsuccessfully!");
}

// The logger panel's Link... button opens the dialog, modal, in both languages.
TEST_F(LinkHealthWin32Test, LoggerPanelButtonOpensTheDialog) {
    OpenWindow();
    for (const char* language : {"English", "Chinese"}) {
        window->Presenter().SwitchLanguageByFlag(language);
        test::Pump();
        HWND button = window->View().Control(mainwin::kLinkHealth);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(IsWindowVisible(button));
        // Static because the timer callback is a lambda without captures, so the only outside
        // state it can reach is statics.
        static std::wstring title;
        static std::string shot;
        title.clear();
        shot = std::string("link-health-") + (language[0] == 'E' ? "en" : "zh");
        // Inside the dialog's own loop: look at it, then close it.
        SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
            // The timer returns until the dialog is visible, then kills itself first so that it
            // acts only once.
            HWND found = FindWindowW(L"KelvoraLinkHealth", nullptr);
            if (!found || !IsWindowVisible(found)) return;
            KillTimer(nullptr, id);
            wchar_t text[128] = {};
            GetWindowTextW(found, text, 128);
            title = text;
            // Pumped so that the dialog is painted before the capture.
            test::Pump();
            Shot(found, shot);
            // Closing by a posted message ends the dialog's own loop, which lets the click below
            // return.
            PostMessageW(found, WM_CLOSE, 0, 0);
        });
        // The click blocks in the modal dialog until the timer closes it, so title is set when
        // this returns.
        SendMessageW(button, BM_CLICK, 0, 0);
        EXPECT_EQ(win::Narrow(title), app.LookupString("IDC_LINK_HEALTH_TITLE")) << language;
        // The main window is enabled again once the modal dialog has closed.
        EXPECT_TRUE(IsWindowEnabled(window->Handle()));
    }
    // The loop leaves the language at Chinese, so the title key now gives the Chinese text.
    EXPECT_EQ(app.LookupString("IDC_LINK_HEALTH_TITLE"), "链路状况");
}

}  // namespace
}  // namespace kelvora
