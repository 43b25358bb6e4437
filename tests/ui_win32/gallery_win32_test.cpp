// Every page of the native window in both languages, as an installer sees it
// at the window's designed size: no scroll bar and no cut text, before and
// after the pages read the widest values a logger reports; the same for the
// main window's own panel and the inverter dialog. The screenshots go to
// build-win/screenshots/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppContext.h"
#include "link/TarnDataLog.h"
#include "pages/main/COstrelDlg.h"
#include "pages/main/PageCatalogue.h"
#include "pages/plant/CAddInverterDlg.h"
#include "pages/settings/CLANDialog.h"
#include "support/fast_link.h"
#include "support/widest_values.h"
#include "ui_win32/contract/Win32ModalRunner.h"
#include "ui_win32/contract/Win32UiDispatcher.h"
#include "ui_win32/main/MainWindow.h"
#include "ui_win32/support/Text.h"
#include "win32_support.h"

namespace kelvora {
namespace {

struct GalleryWin32Test : ::testing::Test {
    const win::DialogFont& font = test::Win32Setup();
    test::TempDir dir;
    AppContext app;
    win::Win32UiDispatcher dispatcher;
    win::Win32ModalRunner modals{font};
    std::unique_ptr<test::SimSession> link;
    PageContext context;
    std::unique_ptr<win::MainWindow> window;

    void SetUp() override {
        test::CopyProgramFiles(dir);
        app.SetProgramDirectory(dir.path());
        app.SelectLanguage("English");
        link = std::make_unique<test::SimSession>(0, &dispatcher);
        test::WidestValues(link->sim);
        context = PageContext{&app, link->session.get(), &modals, &dispatcher, nullptr, nullptr};
        window = std::make_unique<win::MainWindow>(context, font);
        modals.SetOwner(window->Handle());
        window->Show();
        test::Pump();
    }
    void TearDown() override {
        link->session->Shutdown();
        window.reset();
        test::Pump();
        link.reset();
    }
    void Connect() {
        link->session->StartScanThread();
        ASSERT_TRUE(test::PumpUntil([&] { return link->session->GetConnectionState() == kConnected; }));
    }
    HWND VisiblePageArea() const {
        Page* page = window->Presenter().PageAt(window->Presenter().CurrentPage());
        win::Win32PageView* view = page ? window->PageViewOf(*page) : nullptr;
        return view ? view->Window() : nullptr;
    }
    // The page shown now and the window's own panel: scroll bars, cut texts.
    void Check(const std::string& name) {
        test::Pump();
        HWND area = VisiblePageArea();
        ASSERT_NE(area, nullptr) << name;
        const LONG style = GetWindowLongW(area, GWL_STYLE);
        EXPECT_FALSE(style & WS_VSCROLL) << name << ": vertical scroll bar";
        EXPECT_FALSE(style & WS_HSCROLL) << name << ": horizontal scroll bar";
        for (const std::string& problem : test::Problems(window->Handle())) ADD_FAILURE() << name << ": " << problem;
        const test::Capture shot = test::CaptureWindow(window->Handle());
        EXPECT_TRUE(shot.SaveBmp(test::ScreenshotDirectory() + "/win32-" + name + ".bmp"));
    }
    // Presses a page's read buttons and lets the answers reach the window.
    void Read(const std::vector<int>& buttons) {
        Page* page = window->Presenter().PageAt(window->Presenter().CurrentPage());
        win::Win32PageView* view = page ? window->PageViewOf(*page) : nullptr;
        ASSERT_NE(view, nullptr);
        for (int id : buttons) {
            HWND button = view->Control(id);
            if (!button || !IsWindowVisible(button) || !IsWindowEnabled(button)) continue;
            SendMessageW(button, BM_CLICK, 0, 0);
            test::PumpUntil([] { return false; }, std::chrono::milliseconds(100));
        }
    }
};

// As the pages first appear, with the LAN page's real-time group (what DRED
// or ARCB show) in both languages.
TEST_F(GalleryWin32Test, EveryPageFitsInBothLanguages) {
    for (const char* language : {"English", "Chinese"}) {
        window->Presenter().SwitchLanguageByFlag(language);
        const std::string suffix = std::string("-") + (std::string(language) == "English" ? "en" : "zh");
        const auto pages = NavigationPages();
        for (int index = 0; index < static_cast<int>(pages.size()); ++index) {
            window->Presenter().Navigate(index);
            char name[64];
            std::snprintf(name, sizeof name, "gallery-%d-%d", index + 1, pages[static_cast<size_t>(index)]->templateId);
            Check(name + suffix);
        }
        window->Presenter().Navigate(0);
        auto* lan = dynamic_cast<CLANDialog*>(window->Presenter().PageAt(0));
        ASSERT_NE(lan, nullptr);
        lan->ShowRealtimeGroup(true);
        Check("gallery-1-130-realtime" + suffix);
        lan->ShowRealtimeGroup(false);
    }
}

// After the pages read a logger that reports the widest values: every edit,
// list cell, combo box and label shows its whole text, as does the panel
// with the logger's address.
TEST_F(GalleryWin32Test, EveryValueIsShownWholeAfterTheReads) {
    Connect();
    const std::map<int, std::vector<int>> reads = {
        {130, {1407, 1131, 1256, 1187, 1000}},  // LAN: OVGR chosen, refresh, get data, SCB, relay
        {216, {1003, 1004, 1011, 1012, 1013}},  // power settings
        {226, {1001}},                          // protocol
        {238, {1432}},                          // remote control
        {300, {310, 1188}},                     // inverter addresses, options
        {107, {1504, 1186}},                    // meter registers and values
        {221, {1378}},                          // environment, both variants
        {231, {1378}},
    };
    for (const char* language : {"English", "Chinese"}) {
        window->Presenter().SwitchLanguageByFlag(language);
        const std::string suffix = std::string("-") + (std::string(language) == "English" ? "en" : "zh");
        const auto pages = NavigationPages();
        for (int index = 0; index < static_cast<int>(pages.size()); ++index) {
            const int templateId = pages[static_cast<size_t>(index)]->templateId;
            if (templateId == 400) continue;  // the monitor draws its own
            window->Presenter().Navigate(index);
            test::Pump();
            if (auto it = reads.find(templateId); it != reads.end()) Read(it->second);
            char name[64];
            std::snprintf(name, sizeof name, "read-%d-%d", index + 1, templateId);
            Check(name + suffix);
        }
    }
}

// The inverter dialog in both languages shows its labels whole.
TEST_F(GalleryWin32Test, InverterDialogShowsItsTextsWhole) {
    for (const char* language : {"English", "Chinese"}) {
        window->Presenter().SwitchLanguageByFlag(language);
        std::vector<std::string> problems;
        bool shown = false;
        modals.SetShownHook([&](HWND dialog, win::Win32PageView& view) {
            shown = true;
            problems = test::Problems(dialog);
            const test::Capture shot = test::CaptureWindow(dialog);
            EXPECT_TRUE(shot.SaveBmp(test::ScreenshotDirectory() + "/win32-inverter-dialog-" + language + ".bmp"));
            PostMessageW(view.Control(kIdCancel), BM_CLICK, 0, 0);
        });
        CAddInverterDlg dialog(context, CAddInverterDlg::Mode::Add);
        modals.RunModal(dialog);
        modals.SetShownHook(nullptr);
        EXPECT_TRUE(shown) << language;
        for (const std::string& problem : problems) ADD_FAILURE() << language << ": " << problem;
    }
}

}  // namespace
}  // namespace kelvora
