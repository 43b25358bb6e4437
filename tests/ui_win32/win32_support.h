#pragma once
// The Win32 window under test: common controls, skin and font once per test
// program, the build's program files, message pumping and screenshots.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/temp_dir.h"
#include "ui_win32/contract/DialogFont.h"
#include "ui_win32/main/Program.h"
#include "ui_win32/skin/Skin.h"
#include "ui_win32/support/Win32.h"

namespace kelvora::test {

// <build>/bin, where the program's language files and skin are.
inline std::string BuildBin() { return platform::ProgramDirectory() + "/../bin"; }

// <build>/screenshots, for people to look at.
inline std::string ScreenshotDirectory() {
    const std::string dir = platform::ProgramDirectory() + "/../screenshots";
    std::filesystem::create_directories(dir);
    return dir;
}

inline void CopyProgramFiles(const TempDir& dir) {
    namespace fs = std::filesystem;
    for (const char* sub : {"Language", "Styles", "Template", "Fonts"}) {
        const fs::path from = fs::path(BuildBin()) / sub;
        if (fs::exists(from)) fs::copy(from, fs::path(dir.path()) / sub, fs::copy_options::recursive);
    }
}

// Controls, skin and the dialog font, once for the test program.
inline const win::DialogFont& Win32Setup() {
    static const win::DialogFont* font = [] {
        win::InitControls();
        win::LoadSkin(BuildBin());
        win::LoadProgramFonts(BuildBin());
        return new win::DialogFont;
    }();
    return *font;
}

// Runs the window's messages until `condition` holds (false after `limit`).
inline bool PumpUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
}

// Runs what is queued now, and the paints it causes.
inline void Pump() {
    MSG msg;
    for (int round = 0; round < 3; ++round)
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
}

// A window's client area as it is on the screen, top row first, 0x00RRGGBB.
struct Capture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // How many colours the rectangle holds (a blank area has one or two).
    size_t Colours(RECT r) const;
    bool SaveBmp(const std::string& path) const;
};

Capture CaptureWindow(HWND window);

// What a control shows of its text, when less than all of it (a label, a
// button, a check box, an edit, a combo box, a list's cells, a frame's
// caption); empty when all.
std::string CutText(HWND w);
// Every visible control below `root` whose text is cut, every one that
// reaches out of its page and every one covered by a control above it (an
// overlap of `sliver` pixels or less, a neighbour's border, is no cover; a
// window at more DPI has wider borders).
std::vector<std::string> Problems(HWND root, int sliver = 3);

// The ink a text leaves in the dialog font: the pixels of its rendering.
std::vector<uint32_t> RenderText(const std::wstring& text, HFONT font, int width, int height);

// What AnswerNextMessageBox saw of the box it answered.
struct AnsweredMessageBox {
    bool seen = false;
    std::wstring text;
    bool noIsDefault = false;
};

// Answers the next message box of this thread (the platform's, with a modal
// loop of its own) by pressing `button` (IDYES, IDNO, ...), and keeps what it
// showed. A thread timer reaches into that loop.
inline std::shared_ptr<AnsweredMessageBox> AnswerNextMessageBox(int button) {
    static std::shared_ptr<AnsweredMessageBox> pending;
    static int answer = 0;
    pending = std::make_shared<AnsweredMessageBox>();
    answer = button;
    SetTimer(nullptr, 0, 20, [](HWND, UINT, UINT_PTR id, DWORD) {
        HWND box = nullptr;
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND w, LPARAM found) -> BOOL {
                wchar_t name[16] = {};
                GetClassNameW(w, name, 16);
                if (std::wstring(name) != L"#32770" || !IsWindowVisible(w)) return TRUE;
                *reinterpret_cast<HWND*>(found) = w;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&box));
        if (!box || !GetDlgItem(box, answer)) return;
        KillTimer(nullptr, id);
        wchar_t text[512] = {};
        GetDlgItemTextW(box, 0xFFFF, text, 512);  // the message box's text
        pending->text = text;
        // The default button is drawn as such; the dialog may also say so.
        const LRESULT defaultId = SendMessageW(box, DM_GETDEFID, 0, 0);
        HWND no = GetDlgItem(box, IDNO);
        pending->noIsDefault = (no && (GetWindowLongW(no, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) ||
                               (HIWORD(defaultId) == DC_HASDEFID && LOWORD(defaultId) == IDNO);
        pending->seen = true;
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(box, answer)));
    });
    return pending;
}

}  // namespace kelvora::test
