// The commissioning record in the native window under Wine: the four
// entries of the system menu, a snapshot written, a setting changed on the
// simulator found by Compare (first row, marked), written back by Restore,
// a No to the restore's question sending nothing, and the report as HTML in
// either language. The file dialogs are bypassed with paths the test hands
// in; the record's windows are answered from their shown hook. Screenshots
// go to build-win/screenshots/win32-record-*.bmp.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>

#include "app/AppContext.h"
#include "link/TarnDataLog.h"
#include "link/function_codes.h"
#include "record/plain_words.h"
#include "sim/LoggerSimulator.h"
#include "sim/handlers_remote.h"
#include "support/fast_link.h"
#include "support/temp_dir.h"
#include "ui_win32/contract/Win32ModalRunner.h"
#include "ui_win32/contract/Win32UiDispatcher.h"
#include "ui_win32/main/MainWindow.h"
#include "ui_win32/support/Text.h"
#include "win32_support.h"
#include "win32_window.h"

namespace kelvora {
namespace {

using record::Json;
using win::RecordActions;

// The file dialogs' answers, in turn, and the documents opened.
struct Files {
    std::deque<std::string> paths;
    std::vector<std::string> opened;
};

struct ScriptedFiles : win::RecordFiles {
    explicit ScriptedFiles(Files& f) : files(f) {}
    std::string Next() {
        if (files.paths.empty()) return {};
        std::string p = files.paths.front();
        files.paths.pop_front();
        return p;
    }
    std::string ChooseToOpen(HWND, const FileChoice&) override { return Next(); }
    std::string ChooseToSave(HWND, const FileChoice&) override { return Next(); }
    void Open(HWND, const std::string& path) override { files.opened.push_back(path); }
    Files& files;
};

std::string ItemText(HWND list, int row, int column) {
    wchar_t text[512] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 512;
    SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return win::Narrow(text);
}

int Rows(HWND list) { return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }

void Click(HWND dialog, int id) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// The pixels of a list row in the marked colour (255, 226, 196).
size_t MarkedPixels(HWND dialog, HWND list, int row) {
    RECT r{};
    r.left = LVIR_BOUNDS;
    SendMessageW(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    MapWindowPoints(list, dialog, reinterpret_cast<POINT*>(&r), 2);
    const test::Capture shot = test::CaptureWindow(dialog);
    size_t marked = 0;
    for (int y = std::max<int>(0, r.top); y < std::min<int>(shot.height, r.bottom); ++y)
        for (int x = std::max<int>(0, r.left); x < std::min<int>(shot.width, r.right); ++x)
            marked += shot.At(x, y) == 0xFFE2C4 ? 1 : 0;
    return marked;
}

void Shot(HWND window, const std::string& name) {
    const test::Capture capture = test::CaptureWindow(window);
    EXPECT_TRUE(capture.SaveBmp(test::ScreenshotDirectory() + "/win32-record-" + name + ".bmp")) << name;
}

struct RecordWin32Test : test::Win32WindowFixture {
    Files files;
    // What each of the record's windows does once shown, by kind.
    std::map<std::string, std::function<void(HWND)>> answer;
    std::vector<std::string> shown;

    void SetUp() override {
        Win32WindowFixture::SetUp();
        OpenWindow();
        Record().SetFiles(std::make_unique<ScriptedFiles>(files));
        Record().SetShownHook([this](HWND w, const std::string& kind) {
            shown.push_back(kind);
            if (auto it = answer.find(kind); it != answer.end()) it->second(w);
        });
    }
    RecordActions& Record() { return window->Record(); }
    void ConnectToSimulator() {
        logger.SetSerial("2406HV0000001234");
        Win32WindowFixture::ConnectToSimulator();
    }
    // Snapshot... from the menu, saved at `path`; the summary's text.
    std::wstring TakeSnapshot(const std::string& path) {
        files.paths.push_back(path);
        const auto summary = test::AnswerNextMessageBox(IDOK);
        EXPECT_TRUE(Record().OnCommand(RecordActions::kSnapshotCommand));
        EXPECT_TRUE(summary->seen);
        return summary->text;
    }
    // The restore's choice ticks these groups, then OK.
    void TickGroups(const Json& snapshot, std::vector<std::string> names) {
        const GroupChoice choice = Record().Flow().GroupChoiceOf(snapshot);
        answer["groups"] = [choice, names](HWND w) {
            for (size_t i = 0; i < choice.items.size(); ++i)
                if (std::find(names.begin(), names.end(), choice.items[i].name) != names.end())
                    SendDlgItemMessageW(w, RecordActions::kFirstChoice + static_cast<int>(i), BM_SETCHECK, BST_CHECKED,
                                        0);
            Shot(w, "restore-groups");
            Click(w, IDOK);
        };
    }
};

TEST_F(RecordWin32Test, SystemMenuHasTheFourEntriesInTheChosenLanguage) {
    HMENU menu = window->View().SystemMenu();
    ASSERT_NE(menu, nullptr);
    const int commands[] = {RecordActions::kSnapshotCommand, RecordActions::kCompareCommand,
                            RecordActions::kRestoreCommand, RecordActions::kReportCommand};
    for (bool chinese : {false, true}) {
        window->Presenter().SwitchLanguageByFlag(chinese ? "Chinese" : "English");
        Record().AddTo(menu);  // as the menu does before it opens
        for (size_t i = 0; i < std::size(commands); ++i) {
            wchar_t text[128] = {};
            ASSERT_GT(GetMenuStringW(menu, static_cast<UINT>(commands[i]), text, 128, MF_BYCOMMAND), 0);
            EXPECT_EQ(win::Narrow(text), RecordMenu()[i].In(chinese));
        }
    }
    // Each entry once, after a separator.
    const int count = GetMenuItemCount(menu);
    ASSERT_GE(count, 5);
    EXPECT_EQ(GetMenuItemID(menu, count - 4), static_cast<UINT>(RecordActions::kSnapshotCommand));
    EXPECT_EQ(GetMenuState(menu, static_cast<UINT>(count - 5), MF_BYPOSITION) & MF_SEPARATOR,
              static_cast<UINT>(MF_SEPARATOR));
    // A picture of the open menu: a timer takes it and closes the menu.
    window->Presenter().SwitchLanguageByFlag("English");
    static HWND owner = nullptr;
    owner = window->Handle();
    SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        const test::Capture screen = test::CaptureWindow(GetDesktopWindow());
        RECT w{};
        GetWindowRect(owner, &w);
        test::Capture part;
        part.width = std::min<int>(360, screen.width - std::max<int>(0, w.left));
        part.height = std::min<int>(420, screen.height - std::max<int>(0, w.top));
        for (int y = 0; y < part.height; ++y)
            for (int x = 0; x < part.width; ++x)
                part.pixels.push_back(screen.At(std::max<int>(0, w.left) + x, std::max<int>(0, w.top) + y));
        part.SaveBmp(test::ScreenshotDirectory() + "/win32-record-menu.bmp");
        EndMenu();
    });
    RECT w{};
    GetWindowRect(window->Handle(), &w);
    window->ShowSystemMenu(POINT{w.left + 4, w.top + win::MainWindow::kCaptionHeight});
}

// Snapshot, a change on the simulator, Compare (the change first and
// marked), Restore (written and read back, the simulator's old value again).
TEST_F(RecordWin32Test, SnapshotCompareAndRestoreAgainstTheSimulator) {
    ConnectToSimulator();
    const std::string path = dir.File("before.json");
    const std::wstring summary = TakeSnapshot(path);
    EXPECT_NE(summary.find(L"groups read, 0 failed."), std::wstring::npos);
    std::string error;
    const auto saved = record::LoadSnapshot(path, error);
    ASSERT_TRUE(saved) << error;
    EXPECT_TRUE((*saved)["complete"].get<bool>());
    ASSERT_TRUE(window->LastSnapshotText());
    EXPECT_EQ(Json::parse(*window->LastSnapshotText()), *saved);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "progress"), shown.end());

    logger.WithState<sim::RemoteState>([](sim::RemoteState& s) { s.activePower = 77; });

    // Compare with the logger.
    files.paths.push_back(path);
    answer["ask"] = [](HWND w) {
        Shot(w, "compare-question");
        Click(w, RecordActions::kFirstChoice);  // Logger
    };
    bool compared = false;
    answer["compare"] = [&](HWND w) {
        compared = true;
        HWND list = GetDlgItem(w, RecordActions::kList);
        ASSERT_EQ(Rows(list), 1);
        EXPECT_EQ(ItemText(list, 0, 0), record::DiffersMark(true, false));
        EXPECT_EQ(ItemText(list, 0, 1), "Remote control values");
        EXPECT_EQ(ItemText(list, 0, 2), "Active power set point");
        EXPECT_EQ(ItemText(list, 0, 3), "0 kW");
        EXPECT_EQ(ItemText(list, 0, 4), "77 kW");
        EXPECT_GT(MarkedPixels(w, list, 0), 200u) << "the differing row is not marked";
        Shot(w, "compare");
        // The equal fields too: the difference stays first, the others unmarked.
        SendDlgItemMessageW(w, RecordActions::kShowAll, BM_SETCHECK, BST_CHECKED, 0);
        SendMessageW(w, WM_COMMAND, MAKEWPARAM(RecordActions::kShowAll, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(w, RecordActions::kShowAll)));
        ASSERT_GT(Rows(list), 20);
        EXPECT_EQ(ItemText(list, 0, 2), "Active power set point");
        EXPECT_EQ(ItemText(list, 1, 0), record::DiffersMark(false, false));
        EXPECT_EQ(MarkedPixels(w, list, 1), 0u);
        // The mark, group and setting show whole; the snapshot's value leaves
        // the logger's in view.
        int left = 0;
        for (int c = 0; c < 4; ++c) {
            const int width = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0));
            for (int r = 0; c < 3 && r < Rows(list); ++r)
                EXPECT_GT(width, font.Measure(win::Wide(ItemText(list, r, c))).cx) << c << ", " << r;
            left += width;
        }
        RECT inside{};
        GetClientRect(list, &inside);
        EXPECT_LT(left, inside.right - 80);
        Shot(w, "compare-all");
        Click(w, IDCANCEL);
    };
    EXPECT_TRUE(Record().OnCommand(RecordActions::kCompareCommand));
    EXPECT_TRUE(compared);

    // Restore the remote control values.
    TickGroups(*saved, {"remote_control"});
    bool resulted = false;
    answer["results"] = [&](HWND w) {
        resulted = true;
        HWND list = GetDlgItem(w, RecordActions::kList);
        ASSERT_EQ(Rows(list), 1);
        EXPECT_EQ(ItemText(list, 0, 0), "Remote control values");
        EXPECT_EQ(ItemText(list, 0, 1), "written and read back equal");
        Shot(w, "restore-results");
        Click(w, IDCANCEL);
    };
    files.paths.push_back(path);
    EXPECT_TRUE(Record().OnCommand(RecordActions::kRestoreCommand));
    EXPECT_TRUE(resulted);
    EXPECT_EQ(logger.State<sim::RemoteState>().activePower, 0);
    EXPECT_FALSE(app.englishEvents().empty());
}

// The LAN settings change how the logger is reached: the platform's Yes/No
// box asks, No the default; No sends no set request at all.
TEST_F(RecordWin32Test, NoToTheRestoreQuestionSendsNothing) {
    ConnectToSimulator();
    const std::string path = dir.File("lan.json");
    TakeSnapshot(path);
    std::string error;
    Json s = *record::LoadSnapshot(path, error);
    s["groups"]["lan"]["fields"]["dns"]["value"] = "192.168.1.9";
    ASSERT_TRUE(record::SaveSnapshot(s, path, error)) << error;

    logger.ClearRequests();
    TickGroups(s, {"lan"});
    std::string status;
    answer["results"] = [&](HWND w) {
        status = ItemText(GetDlgItem(w, RecordActions::kList), 0, 1);
        Click(w, IDCANCEL);
    };
    // The question comes after the choice; its timer waits for it.
    const auto question = test::AnswerNextMessageBox(IDNO);
    files.paths.push_back(path);
    EXPECT_TRUE(Record().OnCommand(RecordActions::kRestoreCommand));
    ASSERT_TRUE(question->seen);
    EXPECT_TRUE(question->noIsDefault);
    EXPECT_NE(question->text.find(L"Write to logger 2406HV0000001234?"), std::wstring::npos);
    EXPECT_NE(question->text.find(L"belongs to one logger and its plant"), std::wstring::npos);
    EXPECT_EQ(status, "refused");
    for (const sim::SimRequest& r : logger.Requests())
        for (const fn::Function& f : fn::kFunctions)
            if (f.code == r.function) {
                EXPECT_NE(f.kind, fn::Kind::kSet) << f.name;
            }
}

// Cancel in the progress window stops the snapshot between groups.
TEST_F(RecordWin32Test, CancelStopsTheSnapshotBetweenGroups) {
    ConnectToSimulator();
    answer["progress"] = [](HWND w) {
        Shot(w, "progress");
        Click(w, IDCANCEL);
    };
    const std::string path = dir.File("part.json");
    const std::wstring summary = TakeSnapshot(path);
    EXPECT_NE(summary.find(L"Stopped early."), std::wstring::npos);
    std::string error;
    const auto saved = record::LoadSnapshot(path, error);
    ASSERT_TRUE(saved) << error;
    EXPECT_FALSE((*saved)["complete"].get<bool>());
}

// The report: the cover's names typed into the form, the HTML written at
// the chosen path in the window's language and opened.
TEST_F(RecordWin32Test, ReportIsWrittenAsHtmlInTheChosenLanguageAndOpened) {
    ConnectToSimulator();
    const std::string snapshot = dir.File("s.json");
    TakeSnapshot(snapshot);
    const struct {
        const char* language;
        const char* file;
        const char* title;
    } cases[] = {{"English", "report-en.html", "Commissioning report"}, {"Chinese", "report-zh.html", "调试报告"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        window->Presenter().SwitchLanguageByFlag(c.language);
        files.paths = {snapshot, dir.File(c.file)};
        files.opened.clear();
        answer["cover"] = [&](HWND w) {
            SetDlgItemTextW(w, RecordActions::kFirstChoice, L"Riverside Solar");
            SetDlgItemTextW(w, RecordActions::kFirstChoice + 4, L"Sunwork Ltd");
            Shot(w, std::string("report-cover-") + c.language);
            Click(w, IDOK);
        };
        EXPECT_TRUE(Record().OnCommand(RecordActions::kReportCommand));
        const std::string html = test::ReadFile(dir.File(c.file));
        EXPECT_NE(html.find(c.title), std::string::npos);
        EXPECT_NE(html.find("Riverside Solar"), std::string::npos);
        EXPECT_NE(html.find("Sunwork Ltd"), std::string::npos);
        EXPECT_EQ(files.opened, std::vector<std::string>{dir.File(c.file)});
    }
    EXPECT_EQ(app.englishEvents().back().text, "Commissioning report saved: report-zh.html");
}

}  // namespace
}  // namespace kelvora
