// The native window on a display of 144 DPI (150 %): built with the dialog
// font made for it, the window is half as large again as at 96 DPI, its
// caption too, and every page in both languages shows its texts whole
// without a scroll bar; moved from a 96-DPI monitor to a 144-DPI one
// (WM_DPICHANGED), it becomes the window it would have been built there.
// The screenshots go to build-win/screenshots/win32-dpi144-*.bmp.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/AppContext.h"
#include "link/TarnDataLog.h"
#include "pages/main/COstrelDlg.h"
#include "pages/main/PageCatalogue.h"
#include "support/fast_link.h"
#include "ui_win32/contract/Win32ModalRunner.h"
#include "ui_win32/contract/Win32UiDispatcher.h"
#include "ui_win32/main/MainWindow.h"
#include "win32_support.h"

namespace kelvora {
namespace {

constexpr int kWmDpiChanged = 0x02E0;

SIZE SizeOf(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

RECT RectIn(HWND w, HWND parent) {
    RECT r{};
    GetWindowRect(w, &r);
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The height of a control's font (0: none).
LONG FontHeight(HWND w) {
    const auto font = reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0));
    LOGFONTW lf{};
    if (font) GetObjectW(font, sizeof lf, &lf);
    return lf.lfHeight;
}

std::string Describe(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

struct DpiWin32Test : ::testing::Test {
    const win::DialogFont& font96 = test::Win32Setup();
    win::DialogFont font144{144};
    test::TempDir dir;
    AppContext app;
    win::Win32UiDispatcher dispatcher;
    win::Win32ModalRunner modals{font144};
    std::unique_ptr<TarnDataLog> session;
    PageContext context;

    void SetUp() override {
        test::CopyProgramFiles(dir);
        app.SetProgramDirectory(dir.path());
        app.SelectLanguage("English");
        session = std::make_unique<TarnDataLog>(test::FastTiming(), &dispatcher);
        context = PageContext{&app, session.get(), &modals, &dispatcher, nullptr, nullptr};
    }
    void TearDown() override {
        session->Shutdown();
        test::Pump();
    }
    std::unique_ptr<win::MainWindow> Open(const win::DialogFont& font) {
        auto window = std::make_unique<win::MainWindow>(context, font);
        modals.SetOwner(window->Handle());
        window->Show();
        test::Pump();
        return window;
    }
    // Every page in both languages: no scroll bar, no cut text, nothing
    // covered or out of its page; a screenshot of each.
    void CheckEveryPage(win::MainWindow& window, const std::string& tag) {
        for (const char* language : {"English", "Chinese"}) {
            window.Presenter().SwitchLanguageByFlag(language);
            const std::string suffix = std::string("-") + (std::string(language) == "English" ? "en" : "zh");
            const auto pages = NavigationPages();
            for (int index = 0; index < static_cast<int>(pages.size()); ++index) {
                window.Presenter().Navigate(index);
                test::Pump();
                char name[64];
                std::snprintf(name, sizeof name, "%s-%d-%d", tag.c_str(), index + 1,
                              pages[static_cast<size_t>(index)]->templateId);
                const std::string page = name + suffix;
                Page* shown = window.Presenter().PageAt(window.Presenter().CurrentPage());
                win::Win32PageView* view = shown ? window.PageViewOf(*shown) : nullptr;
                ASSERT_NE(view, nullptr) << page;
                const LONG style = GetWindowLongW(view->Window(), GWL_STYLE);
                RECT area{};
                GetClientRect(view->Window(), &area);
                const std::string sizes = " (content " + std::to_string(view->ContentSize().cx) + "x" +
                                          std::to_string(view->ContentSize().cy) + ", area " +
                                          std::to_string(area.right) + "x" + std::to_string(area.bottom) + ")";
                EXPECT_FALSE(style & WS_VSCROLL) << page << ": vertical scroll bar" << sizes;
                EXPECT_FALSE(style & WS_HSCROLL) << page << ": horizontal scroll bar" << sizes;
                for (const std::string& problem : test::Problems(window.Handle(), font144.Px(3)))
                    ADD_FAILURE() << page << ": " << problem;
                const test::Capture shot = test::CaptureWindow(window.Handle());
                EXPECT_TRUE(shot.SaveBmp(test::ScreenshotDirectory() + "/win32-" + page + ".bmp"));
            }
        }
        window.Presenter().SwitchLanguageByFlag("English");
        window.Presenter().Navigate(0);
        test::Pump();
    }
};

// The font itself: 11 pixels at 96 DPI, 16 at 144 (8 points), its dialog units and
// the fixed pixel sizes half as large again.
TEST_F(DpiWin32Test, DialogFontFollowsTheDpi) {
    EXPECT_EQ(font96.Dpi(), 96);
    EXPECT_EQ(font144.Dpi(), 144);
    EXPECT_EQ(font96.Px(28), 28);
    EXPECT_EQ(font144.Px(28), 42);
    for (HFONT f : {font96.Font(), font144.Font()}) EXPECT_NE(f, nullptr);
    LOGFONTW small{}, large{};
    GetObjectW(font96.Font(), sizeof small, &small);
    GetObjectW(font144.Font(), sizeof large, &large);
    EXPECT_EQ(small.lfHeight, -11);
    EXPECT_EQ(large.lfHeight, -16);
    // A dialog unit follows the font's size: half as large again, within the
    // rounding of the font's average character width and height.
    EXPECT_NEAR(font144.BaseX(), font96.BaseX() * 1.5, 1.0);
    EXPECT_NEAR(font144.BaseY(), font96.BaseY() * 1.5, 1.5);
    // A font of its own for a control is scaled too.
    HFONT own = font144.Make(L"", 20, 0, FW_NORMAL);
    LOGFONTW made{};
    GetObjectW(own, sizeof made, &made);
    DeleteObject(own);
    EXPECT_EQ(made.lfHeight, -30);
}

// Built for 144 DPI: 1.5 times the window at 96 DPI (within the rounding of
// a dialog unit), the caption 42 pixels tall, drawn so, the client area
// below it; every page whole in both languages.
TEST_F(DpiWin32Test, WindowAt144DpiIsHalfAsLargeAgainAndEveryPageFits) {
    SIZE small{}, large{};
    {
        auto window = Open(font96);
        small = SizeOf(window->Handle());
    }
    test::Pump();
    auto window = Open(font144);
    large = SizeOf(window->Handle());
    // The client area is whole dialog units; a unit is a rounded part of the
    // font's average character: the sizes agree within that rounding.
    const double unitX = mainwin::kWidthDlu / 4.0 * std::abs(font144.BaseX() - 1.5 * font96.BaseX()) + 2;
    const double unitY = mainwin::kHeightDlu / 8.0 * std::abs(font144.BaseY() - 1.5 * font96.BaseY()) + 2;
    EXPECT_NEAR(large.cx, small.cx * 1.5, unitX) << small.cx << " -> " << large.cx;
    EXPECT_NEAR(large.cy, small.cy * 1.5, unitY + 1) << small.cy << " -> " << large.cy;
    EXPECT_EQ(large.cx, font144.X(mainwin::kWidthDlu) + 2);
    EXPECT_EQ(large.cy, font144.Y(mainwin::kHeightDlu) + 42 + 2);
    // The ratio itself stays near 1.5 (not the 96-DPI window, not twice it).
    for (const auto& [was, is] : {std::pair{small.cx, large.cx}, std::pair{small.cy, large.cy}}) {
        EXPECT_GT(is * 100, was * 145) << was << " -> " << is;
        EXPECT_LT(is * 100, was * 155) << was << " -> " << is;
    }

    EXPECT_EQ(window->CaptionHeight(), 42);
    EXPECT_EQ(RectIn(window->ClientArea(), window->Handle()).top, 1 + 42);
    // The caption is drawn 42 rows tall: the same colour at its first and
    // last row in the middle, another just below it.
    const test::Capture shot = test::CaptureWindow(window->Handle());
    const int x = shot.width / 2;
    EXPECT_EQ(shot.At(x, 2), shot.At(x, 42));
    EXPECT_NE(shot.At(x, 42), shot.At(x, 44));
    // The caption's buttons are as large again: three of 51 pixels at the right.
    POINT probe{shot.width - 2 - 3 * 51 + 5, 20};
    ClientToScreen(window->Handle(), &probe);
    EXPECT_EQ(SendMessageW(window->Handle(), WM_NCHITTEST, 0, MAKELPARAM(probe.x, probe.y)), HTCLIENT);
    probe = POINT{shot.width - 2 - 3 * 51 - 5, 20};
    ClientToScreen(window->Handle(), &probe);
    EXPECT_EQ(SendMessageW(window->Handle(), WM_NCHITTEST, 0, MAKELPARAM(probe.x, probe.y)), HTCAPTION);

    CheckEveryPage(*window, "dpi144");
}

// Moved to a monitor of 144 DPI: the window takes the rectangle the system
// suggests, its fonts, caption and every control become those of a window
// built at 144 DPI, and every page still fits.
TEST_F(DpiWin32Test, DpiChangedRescalesTheWindow) {
    std::vector<RECT> expected;
    std::vector<LONG> expectedFonts;
    SIZE expectedClient{};
    {
        auto built = Open(font144);
        for (HWND c = GetWindow(built->ClientArea(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            expected.push_back(RectIn(c, built->ClientArea()));
            expectedFonts.push_back(FontHeight(c));
        }
        expectedClient = SizeOf(built->ClientArea());
    }
    test::Pump();
    auto window = Open(font96);
    // The hosted pages exist at 96 DPI before the change.
    window->Presenter().Navigate(1);
    test::Pump();
    // The system suggests where the window goes on the other monitor; here
    // at the top left, where the screenshots see all of it.
    const RECT suggested{0, 0, font144.X(mainwin::kWidthDlu) + 2, font144.Y(mainwin::kHeightDlu) + 42 + 2};
    SendMessageW(window->Handle(), kWmDpiChanged, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    test::Pump();

    RECT after{};
    GetWindowRect(window->Handle(), &after);
    EXPECT_EQ(Describe(after), Describe(suggested));
    EXPECT_EQ(window->Font().Dpi(), 144);
    EXPECT_EQ(window->CaptionHeight(), 42);
    EXPECT_EQ(RectIn(window->ClientArea(), window->Handle()).top, 1 + 42);
    const SIZE client = SizeOf(window->ClientArea());
    EXPECT_EQ(client.cx, expectedClient.cx);
    EXPECT_EQ(client.cy, expectedClient.cy);
    // The same controls in the same places as in the window built at 144
    // DPI (the page areas within a pixel of scaling).
    size_t k = 0;
    for (HWND c = GetWindow(window->ClientArea(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT), ++k) {
        ASSERT_LT(k, expected.size());
        const RECT r = RectIn(c, window->ClientArea());
        EXPECT_NEAR(r.left, expected[k].left, 2)
            << "control " << GetDlgCtrlID(c) << " " << Describe(r) << " vs " << Describe(expected[k]);
        EXPECT_NEAR(r.top, expected[k].top, 2) << "control " << GetDlgCtrlID(c);
        EXPECT_NEAR(r.right, expected[k].right, 2) << "control " << GetDlgCtrlID(c);
        EXPECT_NEAR(r.bottom, expected[k].bottom, 2) << "control " << GetDlgCtrlID(c);
        // Every control has the font it has when built at 144 DPI.
        EXPECT_EQ(FontHeight(c), expectedFonts[k]) << "control " << GetDlgCtrlID(c);
    }
    EXPECT_EQ(k, expected.size());

    CheckEveryPage(*window, "dpi144-changed");
}

}  // namespace
}  // namespace kelvora
