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

std::wstring ClassOf(HWND w) {
    wchar_t name[64] = {};
    GetClassNameW(w, name, 64);
    return name;
}

std::wstring TextOf(HWND w) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(w)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(w, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The rectangle `text` takes in `w`'s font: one line each, or broken into
// lines `wrapWidth` wide.
SIZE TextExtent(HWND w, const std::wstring& text, int wrapWidth = 0) {
    HDC dc = GetDC(w);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0)));
    RECT r{0, 0, std::max(1, wrapWidth), 0};
    DrawTextW(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_NOPREFIX | (wrapWidth > 0 ? DT_WORDBREAK : 0u));
    SelectObject(dc, old);
    ReleaseDC(w, dc);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

RECT ClientOf(HWND w) {
    RECT r{};
    GetClientRect(w, &r);
    return r;
}

std::string Needs(const std::string& what, LONG needed, LONG has) {
    return what + " needs " + std::to_string(needed) + " px, has " + std::to_string(has);
}

// What a control shows of its text, when less than all of it; empty when all.
std::string CutText(HWND w) {
    const std::wstring cls = ClassOf(w);
    const LONG style = GetWindowLongW(w, GWL_STYLE);
    const RECT room = ClientOf(w);
    const LONG width = room.right - room.left, height = room.bottom - room.top;
    if (_wcsicmp(cls.c_str(), L"Static") == 0) {
        const std::wstring text = TextOf(w);
        const LONG type = style & SS_TYPEMASK;
        if (text.empty() || type == SS_BITMAP || type == SS_ICON) return {};
        if (type == SS_OWNERDRAW) {  // a group's title: one line, drawn with a margin
            const SIZE s = TextExtent(w, text);
            return s.cx + 8 > width ? Needs("title", s.cx + 8, width) : std::string{};
        }
        if (style & SS_CENTERIMAGE) {  // one line, centred on its row
            const SIZE s = TextExtent(w, text);
            return s.cx > width ? Needs("label", s.cx, width) : std::string{};
        }
        const SIZE wrapped = TextExtent(w, text, width);
        if (wrapped.cy > height) return Needs("label (height)", wrapped.cy, height);
        // A word longer than the line cannot wrap: it is cut at the right.
        std::wistringstream words(text);
        for (std::wstring word; words >> word;)
            if (TextExtent(w, word).cx > width) return "word '" + win::Narrow(word) + "' wider than its label";
        return {};
    }
    if (_wcsicmp(cls.c_str(), L"Button") == 0) {
        const std::wstring text = TextOf(w);
        if (text.empty()) return {};
        const LONG type = style & BS_TYPEMASK;
        const SIZE s = TextExtent(w, text);
        if (type == BS_OWNERDRAW) return s.cx + 8 > width ? Needs("button", s.cx + 8, width) : std::string{};
        if (type == BS_GROUPBOX) return {};
        // Check boxes and radio buttons: the box, a gap, the text.
        const LONG needed = s.cx + GetSystemMetrics(SM_CXMENUCHECK) + 4;
        return needed > width ? Needs("check box", needed, width) : std::string{};
    }
    if (_wcsicmp(cls.c_str(), L"Edit") == 0) {
        if (style & (ES_MULTILINE | ES_PASSWORD)) return {};
        const std::wstring text = TextOf(w);
        if (text.empty()) return {};
        const LRESULT margins = SendMessageW(w, EM_GETMARGINS, 0, 0);
        const LONG needed = TextExtent(w, text).cx + LOWORD(margins) + HIWORD(margins) + 2;
        return needed > width ? Needs("edit '" + win::Narrow(text) + "'", needed, width) : std::string{};
    }
    if (_wcsicmp(cls.c_str(), WC_COMBOBOXW) == 0) {
        const LRESULT selected = SendMessageW(w, CB_GETCURSEL, 0, 0);
        if (selected < 0) return {};
        std::wstring text(static_cast<size_t>(SendMessageW(w, CB_GETLBTEXTLEN, selected, 0)) + 1, L'\0');
        text.resize(
            static_cast<size_t>(SendMessageW(w, CB_GETLBTEXT, selected, reinterpret_cast<LPARAM>(text.data()))));
        const LONG needed = TextExtent(w, text).cx + GetSystemMetrics(SM_CXVSCROLL) + 6;
        return needed > width ? Needs("combo box '" + win::Narrow(text) + "'", needed, width) : std::string{};
    }
    if (_wcsicmp(cls.c_str(), WC_LISTVIEWW) == 0) {
        HWND header = reinterpret_cast<HWND>(SendMessageW(w, LVM_GETHEADER, 0, 0));
        const int columns = header ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
        const int rows = static_cast<int>(SendMessageW(w, LVM_GETITEMCOUNT, 0, 0));
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column) {
                wchar_t cell[256] = {};
                LVITEMW item{};
                item.iSubItem = column;
                item.pszText = cell;
                item.cchTextMax = 256;
                SendMessageW(w, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
                if (!cell[0]) continue;
                const LONG needed = TextExtent(w, cell).cx + 12;
                const LONG has = static_cast<LONG>(SendMessageW(w, LVM_GETCOLUMNWIDTH, column, 0));
                if (needed > has)
                    return Needs(
                        "cell " + std::to_string(row) + "," + std::to_string(column) + " '" + win::Narrow(cell) + "'",
                        needed, has);
            }
        return {};
    }
    if (cls == L"KelvoraFrame") {  // a group's caption on its border
        const std::wstring text = TextOf(w);
        if (text.empty()) return {};
        const SIZE s = TextExtent(w, text);
        return s.cx + 16 > width ? Needs("frame caption", s.cx + 16, width) : std::string{};
    }
    return {};
}

// Every visible control below `root` whose text is cut, and every one that
// reaches out of `root`'s client area.
std::vector<std::string> Problems(HWND root) {
    struct Walk {
        HWND root;
        std::vector<std::string> problems;
    } walk{root, {}};
    EnumChildWindows(
        root,
        [](HWND w, LPARAM data) -> BOOL {
            auto& seen = *reinterpret_cast<Walk*>(data);
            // Only what is on screen: the control and every window up to the root visible.
            for (HWND up = w; up && up != seen.root; up = GetParent(up))
                if (!(GetWindowLongW(up, GWL_STYLE) & WS_VISIBLE)) return TRUE;
            const int id = GetDlgCtrlID(w);
            const std::string cut = CutText(w);
            // A control ends inside its parent's client area, and no control
            // drawn above it covers its text.
            HWND parent = GetParent(w);
            RECT r{}, inside = ClientOf(parent);
            GetWindowRect(w, &r);
            MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
            if (!cut.empty() || TextOf(w).empty() || ClassOf(w) == L"KelvoraFrame") return TRUE;
            if (ClassOf(parent) == win::kPageClass && (r.right > inside.right || r.bottom > inside.bottom))
                seen.problems.push_back("control " + std::to_string(id) + " reaches out of its page");
            for (HWND above = GetWindow(w, GW_HWNDPREV); above; above = GetWindow(above, GW_HWNDPREV)) {
                const std::wstring cls = ClassOf(above);
                if (!IsWindowVisible(above) || cls == L"KelvoraFrame" || cls == L"KelvoraPicture") continue;
                RECT a{}, overlap{};
                GetWindowRect(above, &a);
                MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&a), 2);
                if (IntersectRect(&overlap, &a, &r) &&
                    // a sliver of a neighbour's border is no cover
                    overlap.right - overlap.left > 3 && overlap.bottom - overlap.top > 3)
                    seen.problems.push_back("control " + std::to_string(id) + " is covered by control " +
                                            std::to_string(GetDlgCtrlID(above)));
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&walk));
    return walk.problems;
}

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
        for (const std::string& problem : Problems(window->Handle())) ADD_FAILURE() << name << ": " << problem;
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
            problems = Problems(dialog);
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
