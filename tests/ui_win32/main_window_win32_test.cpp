// The native window under Wine and a virtual display: the main window and
// every page in both languages as screenshots (build-win/screenshots/),
// Chinese text drawn with real glyphs, and an address typed into the
// platform's IPv4 control reaching the logger byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>

#include "app/AppContext.h"
#include "link/TarnDataLog.h"
#include "pages/dialogs/CAboutDlg.h"
#include "pages/main/COstrelDlg.h"
#include "pages/main/PageCatalogue.h"
#include "pages/settings/CLANDialog.h"
#include "sim/LoggerSimulator.h"
#include "support/fast_link.h"
#include "ui_win32/contract/Win32ModalRunner.h"
#include "ui_win32/contract/Win32UiDispatcher.h"
#include "ui_win32/main/MainWindow.h"
#include "win32_support.h"
#include "win32_window.h"

namespace kelvora {
namespace {

using namespace mainwin;

struct MainWindowWin32Test : test::Win32WindowFixture {
    // The visible page's scroll area.
    HWND VisiblePageArea() const {
        for (Page* page : {window->Presenter().PageAt(window->Presenter().CurrentPage())})
            if (win::Win32PageView* view = page ? window->PageViewOf(*page) : nullptr) return view->Window();
        return nullptr;
    }
    test::Capture Shot(const std::string& name) {
        const test::Capture capture = test::CaptureWindow(window->Handle());
        const std::string path = test::ScreenshotDirectory() + "/win32-" + name + ".bmp";
        EXPECT_TRUE(capture.SaveBmp(path)) << path;
        return capture;
    }
};

// The designed size, a drawn caption, navigation column, logger panel and
// event list, and in the page area the controls of the page shown; every
// page fits without scroll bars in both languages.
TEST_F(MainWindowWin32Test, MainWindowAndEveryPageInBothLanguages) {
    OpenWindow();
    ConnectToSimulator();
    const int width = font.X(kWidthDlu) + 2, height = font.Y(kHeightDlu) + win::MainWindow::kCaptionHeight + 2;
    std::vector<uint32_t> firstEnglish;
    for (const char* language : {"English", "Chinese"}) {
        window->Presenter().SwitchLanguageByFlag(language);
        const std::string suffix = std::string(language) == "English" ? "en" : "zh";
        const auto pages = NavigationPages();
        for (int index = 0; index < static_cast<int>(pages.size()); ++index) {
            window->Presenter().Navigate(index);
            test::Pump();
            char name[64];
            std::snprintf(name, sizeof name, "page-%d-%d-%s", index + 1, pages[static_cast<size_t>(index)]->templateId,
                          suffix.c_str());
            const test::Capture shot = Shot(name);
            ASSERT_EQ(shot.width, width) << name;
            ASSERT_EQ(shot.height, height) << name;
            // The caption's gradient and title, the navigation buttons, the page.
            EXPECT_GT(shot.Colours(RECT{0, 0, width, win::MainWindow::kCaptionHeight}), 20u) << name;
            const RECT page = window->PageRect();
            const int top = win::MainWindow::kCaptionHeight + 1;
            EXPECT_GT(shot.Colours(RECT{page.left + 1, page.top + top, page.right + 1, page.bottom + top}), 8u)
                << name << ": the page area is blank";
            EXPECT_GT(shot.Colours(RECT{0, top, page.left, height}), 40u) << name << ": the navigation column";
            HWND area = VisiblePageArea();
            ASSERT_NE(area, nullptr) << name;
            EXPECT_TRUE(IsWindowVisible(area)) << name;
            const LONG style = GetWindowLongW(area, GWL_STYLE);
            EXPECT_FALSE(style & WS_VSCROLL) << name << ": vertical scroll bar";
            EXPECT_FALSE(style & WS_HSCROLL) << name << ": horizontal scroll bar";
            if (index == 0 && suffix == "en") firstEnglish = shot.pixels;
            if (index == 0 && suffix == "zh") {
                EXPECT_NE(shot.pixels, firstEnglish) << "the language did not change";
            }
        }
    }
}

// Chinese texts are drawn with their glyphs: two different characters do not
// come out as the same empty box.
TEST_F(MainWindowWin32Test, ChineseTextHasGlyphs) {
    const auto zhong = test::RenderText(L"\u4e2d", font.Font(), 24, 20);
    const auto wen = test::RenderText(L"\u6587", font.Font(), 24, 20);
    const auto ink = [](const std::vector<uint32_t>& pixels) {
        return std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) { return p != 0xFFFFFF; });
    };
    EXPECT_GT(ink(zhong), 10);
    EXPECT_GT(ink(wen), 10);
    EXPECT_NE(zhong, wen) << "both characters render as the same box: no font with Chinese glyphs";
}

// The installer types the logger's new addresses into the platform's IPv4
// controls key by key and presses Set: the logger receives exactly that.
TEST_F(MainWindowWin32Test, TypedAddressesReachTheLoggerByteForByte) {
    OpenWindow();
    ConnectToSimulator();
    Page* lan = window->Presenter().PageAt(0);
    ASSERT_NE(lan, nullptr);
    win::Win32PageView* view = window->PageViewOf(*lan);
    ASSERT_NE(view, nullptr);
    // The connection watch enables the network group once its queries,
    // asked off the window's thread, are answered.
    lan->OnTimer(CLANDialog::kPollTimer);
    ASSERT_TRUE(test::PumpUntil([&] { return IsWindowEnabled(view->Control(1153)) != 0; }));
    const std::pair<ControlId, const char*> typed[] = {
        {1151, "192.168.1.201"}, {1153, "255.255.255.0"}, {1154, "192.168.1.1"}, {1156, "192.168.1.1"}};
    for (const auto& [id, text] : typed) {
        HWND box = view->Control(id);
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(IsWindowEnabled(box)) << id;
        SendMessageW(box, IPM_CLEARADDRESS, 0, 0);
        SendMessageW(box, IPM_SETFOCUS, 0, 0);
        // Each key goes to the field that has the focus, as the keyboard's do;
        // the control moves on after a dot or a third digit.
        for (const char* c = text; *c; ++c) {
            HWND field = GetFocus();
            ASSERT_TRUE(field && IsChild(box, field)) << id;
            SendMessageW(field, WM_CHAR, static_cast<WPARAM>(*c), 1);
        }
        char shown[32] = {};
        GetWindowTextA(box, shown, sizeof shown);
        EXPECT_STREQ(shown, text) << id;
    }
    logger.ClearRequests();
    // The question first, No its default: refused, nothing goes out.
    auto refused = test::AnswerNextMessageBox(IDNO);
    SendMessageW(view->Control(1132), BM_CLICK, 0, 0);
    EXPECT_TRUE(refused->seen);
    EXPECT_TRUE(refused->noIsDefault);
    EXPECT_NE(refused->text.find(L"192.168.1.201"), std::wstring::npos);
    EXPECT_FALSE(logger.WaitForRequests(1, std::chrono::milliseconds(200), uint8_t{2}));
    auto agreed = test::AnswerNextMessageBox(IDYES);
    SendMessageW(view->Control(1132), BM_CLICK, 0, 0);
    EXPECT_TRUE(agreed->seen);
    ASSERT_TRUE(test::PumpUntil([&] {
        for (const auto& r : logger.Requests())
            if (r.function == 2) return true;
        return false;
    }));
    std::vector<sim::SimRequest> sets;
    for (const auto& r : logger.Requests())
        if (r.function == 2) sets.push_back(r);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_TRUE(sets[0].checksumOk);
    EXPECT_EQ(sets[0].payload,
              (Bytes{0xC0, 0xA8, 0x01, 0xC9, 0xFF, 0xFF, 0xFF, 0x00, 0xC0, 0xA8, 0x01, 0x01, 0xC0, 0xA8, 0x01, 0x01}));
    EXPECT_EQ(app.englishEvents().back().text, "Set IP Successfully!");
    Shot("lan-typed-addresses");
}

// A small dialog is a window of its own over the disabled main window, at
// its template's size, and ends with the button pressed.
TEST_F(MainWindowWin32Test, AboutBoxRunsModallyAndEndsWithItsButton) {
    OpenWindow();
    HWND dialog = nullptr;
    SIZE client{};
    bool ownerDisabled = false;
    size_t colours = 0;
    modals.SetShownHook([&](HWND shown, win::Win32PageView& view) {
        dialog = shown;
        RECT r{};
        GetClientRect(shown, &r);
        client = {r.right, r.bottom};
        ownerDisabled = !IsWindowEnabled(window->Handle());
        const test::Capture capture = test::CaptureWindow(shown);
        colours = capture.Colours(RECT{0, 0, capture.width, capture.height});
        EXPECT_TRUE(capture.SaveBmp(test::ScreenshotDirectory() + "/win32-about.bmp"));
        PostMessageW(view.Control(kIdOk), BM_CLICK, 0, 0);
    });
    CAboutDlg about(context);
    EXPECT_EQ(modals.RunModal(about), kIdOk);
    modals.SetShownHook(nullptr);
    EXPECT_EQ(client.cx, font.X(170));
    EXPECT_EQ(client.cy, font.Y(62));
    EXPECT_TRUE(ownerDisabled);
    EXPECT_GT(colours, 10u) << "the dialog is blank";
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_TRUE(IsWindowEnabled(window->Handle()));
    EXPECT_FALSE(about.HasView());
}

// Work posted from another thread runs on the window's thread, in order.
TEST(Win32UiDispatcherTest, PostedWorkRunsOnTheUiThreadInOrder) {
    win::Win32UiDispatcher dispatcher;
    std::vector<int> order;
    std::thread::id ranOn;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i)
            dispatcher.Post([&, i] {
                order.push_back(i);
                ranOn = std::this_thread::get_id();
            });
    });
    worker.join();
    EXPECT_TRUE(order.empty());
    ASSERT_TRUE(test::PumpUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

}  // namespace
}  // namespace kelvora
