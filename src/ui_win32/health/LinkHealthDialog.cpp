/*
 * Builds a popup window whose controls are placed by measuring the presenter's texts with the
 * dialog font, then mirrors LinkHealthPresenter into those controls. A timer at the presenter's
 * refresh interval redraws the counters, and the presenter's change callback redraws both the test
 * controls and the counters. Button clicks reach OnMessage as WM_COMMAND and go to StartTest,
 * CancelTest, SaveBundle or Close. Exec runs its own message loop with the owner disabled until
 * Close sets closed_, while Show leaves message pumping to the caller. The static Proc finds the
 * object through the window's user data.
 */
#include "ui_win32/health/LinkHealthDialog.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "pages/contract/PageView.h"
#include "ui_win32/images/Images.h"
#include "ui_win32/skin/Skin.h"
#include "ui_win32/support/FileDialog.h"
#include "ui_win32/support/Text.h"
#include "ui_win32/support/WindowClass.h"

namespace kelvora::win {

namespace {

constexpr const wchar_t* kClass = L"KelvoraLinkHealth";
constexpr int kCountersGroup = 401, kTestGroup = 402, kCountLabel = 403, kSpacingLabel = 404;

void RegisterDialogClass(WNDPROC proc) {
    // The icon is made the first time a dialog is built and kept for the rest of the process.
    static HICON icon = MakeApplicationIcon(32);
    RegisterWindowClass(kClass, proc, icon);
}

}  // namespace

LinkHealthDialog::LinkHealthDialog(PageContext& context, const DialogFont& font, SnapshotProvider snapshot, HWND owner)
    : presenter_(std::make_unique<LinkHealthPresenter>(context, std::move(snapshot), "Win32")),
      font_(font),
      owner_(owner) {
    RegisterDialogClass(Proc);
    // No WS_CLIPCHILDREN: a group box paints its frame only, the dialog the room inside it.
    window_ = CreateWindowExW(
        WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, kClass, Wide(presenter_->Text("IDC_LINK_HEALTH_TITLE")).c_str(),
        WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 100, 100, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
    // Until this runs, Proc finds no object, so the creation messages go to DefWindowProc.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    Build();
    // Told on the UI thread only: the presenter's worker posts through the dispatcher.
    presenter_->SetChanged([this] {
        DrawTest();
        RefreshCounters();
    });
    // Paints the controls from the presenter's current state before any change or timer tick
    // arrives.
    DrawTest();
    RefreshCounters();
    SetTimer(window_, kRefreshTimer, LinkHealthPresenter::kRefreshMs, nullptr);
}

LinkHealthDialog::~LinkHealthDialog() {
    KillTimer(window_, kRefreshTimer);
    // The worker ends (and its reports with it) before the controls go.
    presenter_.reset();
    // With presenter_ gone and the user data cleared, Proc sends any message raised during
    // DestroyWindow to DefWindowProc instead of to the object.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
}

HWND LinkHealthDialog::Add(const wchar_t* className, const std::string& text, DWORD style, RECT r, int id) {
    // Only edit boxes get the sunken client edge.
    const DWORD exStyle = std::wstring(className) == L"EDIT" ? WS_EX_CLIENTEDGE : 0;
    HWND control =
        CreateWindowExW(exStyle, className, Wide(text).c_str(), WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                        r.right - r.left, r.bottom - r.top, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                        GetModuleHandleW(nullptr), nullptr);
    // FALSE skips the redraw, because the window has no WS_VISIBLE style and is still hidden while
    // Build runs.
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Font()), FALSE);
    return control;
}

void LinkHealthDialog::Build() {
    auto text = [&](const char* key) { return presenter_->Text(key); };
    auto width = [&](const std::string& s) { return static_cast<int>(font_.Measure(Wide(s)).cx); };
    // All sizes come from DialogFont's units, so the whole layout scales with the font.
    const int margin = font_.X(7), pad = font_.X(7), gap = font_.X(4);
    const int rowHeight = font_.Y(10), groupTop = font_.Y(12), buttonHeight = font_.Y(14), editHeight = font_.Y(12);

    // The counters: labels as wide as the widest, values as wide as their widest form.
    int labelWidth = 0;
    for (int row = 0; row < LinkHealthPresenter::kCounterRows; ++row)
        labelWidth = std::max(labelWidth, width(text(LinkHealthPresenter::CounterKey(row))));
    // The value column is as wide as the widest of a date-time template, a three-timings template
    // and the not-connected text, plus one gap.
    const int valueWidth = std::max({width("0000-00-00 00:00:00"), width("0000.0 / 0000.0 / 0000.0 ms"),
                                     width(text("IDC_LINK_NOT_CONNECTED"))}) +
                           gap;
    const int countersWidth = labelWidth + 3 * gap + valueWidth;

    // The test's row: Queries [  ] Spacing (ms) [  ]   Start Cancel
    const std::string countText = text("IDC_LINK_TEST_COUNT"), spacingText = text("IDC_LINK_TEST_SPACING");
    const int editWidth = font_.X(34);
    const int buttonWidth = std::max({font_.X(50), width(text("IDC_LINK_TEST_START")) + font_.X(12),
                                      width(text("IDC_LINK_TEST_CANCEL")) + font_.X(12)});
    // Adds up the test row from left to right: label, edit, label, edit and the two buttons, with
    // 1 + 3 + 1 + 4 + 1 gaps between them.
    const int testRowWidth = width(countText) + gap + editWidth + 3 * gap + width(spacingText) + gap + editWidth +
                             4 * gap + 2 * buttonWidth + gap;
    // Both groups share one inner width, taken from the wider row. For example, counters at 280
    // and a test row at 320 give inner 320, a group of 320 + 2·pad, and a client of that plus
    // 2·margin.
    const int inner = std::max(countersWidth, testRowWidth);
    const int groupWidth = inner + 2 * pad;
    const int clientWidth = groupWidth + 2 * margin;

    int y = margin;
    // The counters box is groupTop for the caption, plus one rowHeight per counter row, plus half
    // a pad below.
    const int countersHeight = groupTop + LinkHealthPresenter::kCounterRows * rowHeight + pad / 2;
    Add(L"BUTTON", text("IDC_LINK_COUNTERS"), BS_GROUPBOX, {margin, y, margin + groupWidth, y + countersHeight},
        kCountersGroup);
    for (int row = 0; row < LinkHealthPresenter::kCounterRows; ++row) {
        const int top = y + groupTop + row * rowHeight;
        const int x = margin + pad;
        Add(L"STATIC", text(LinkHealthPresenter::CounterKey(row)), SS_LEFT | SS_NOPREFIX,
            {x, top, x + labelWidth, top + rowHeight}, kCounterLabelFirst + row);
        // Each value static runs from after the label column to the inner right edge. It starts
        // empty until RefreshCounters fills it.
        Add(L"STATIC", "", SS_LEFT | SS_NOPREFIX, {x + labelWidth + 3 * gap, top, x + inner, top + rowHeight},
            kCounterValueFirst + row);
    }
    y += countersHeight + margin;

    const int testTop = y;
    int x = margin + pad, row = y + groupTop;
    // The edits are shorter than the buttons, so they are centred in the button-height row:
    // editTop = row + (buttonHeight - editHeight) / 2.
    const int editTop = row + (buttonHeight - editHeight) / 2;
    Add(L"STATIC", countText, SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE,
        {x, row, x + width(countText), row + buttonHeight}, kCountLabel);
    x += width(countText) + gap;
    Add(L"EDIT", std::to_string(LinkHealthPresenter::DefaultCount()), WS_TABSTOP | ES_AUTOHSCROLL | ES_RIGHT,
        {x, editTop, x + editWidth, editTop + editHeight}, kCountEdit);
    x += editWidth + 3 * gap;
    Add(L"STATIC", spacingText, SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE,
        {x, row, x + width(spacingText), row + buttonHeight}, kSpacingLabel);
    x += width(spacingText) + gap;
    Add(L"EDIT", std::to_string(LinkHealthPresenter::DefaultSpacingMs()), WS_TABSTOP | ES_AUTOHSCROLL | ES_RIGHT,
        {x, editTop, x + editWidth, editTop + editHeight}, kSpacingEdit);
    // Start and Cancel are right-aligned to the inner edge, whatever slack wider counters leave in
    // the row.
    const int right = margin + pad + inner;
    Add(L"BUTTON", text("IDC_LINK_TEST_START"), WS_TABSTOP | BS_DEFPUSHBUTTON,
        {right - 2 * buttonWidth - gap, row, right - buttonWidth - gap, row + buttonHeight}, kStart);
    Add(L"BUTTON", text("IDC_LINK_TEST_CANCEL"), WS_TABSTOP | BS_PUSHBUTTON,
        {right - buttonWidth, row, right, row + buttonHeight}, kCancel);
    row += buttonHeight + gap;
    Add(PROGRESS_CLASSW, "", PBS_SMOOTH, {margin + pad, row, right, row + font_.Y(9)}, kProgress);
    row += font_.Y(9) + gap;
    // The result's lines (figures, round trips, cancelled), wrapped when long.
    const int resultHeight = 4 * font_.LineHeight();
    Add(L"STATIC", "", SS_LEFT | SS_NOPREFIX, {margin + pad, row, right, row + resultHeight}, kResult);
    row += resultHeight;
    // The test group box is made after its contents, once their bottom is known. The z-order step
    // below puts it behind them.
    Add(L"BUTTON", text("IDC_LINK_TEST"), BS_GROUPBOX, {margin, testTop, margin + groupWidth, row + pad / 2},
        kTestGroup);
    y = row + pad / 2 + margin;

    const std::string bundleText = text("IDC_LINK_BUNDLE");
    Add(L"BUTTON", bundleText, WS_TABSTOP | BS_PUSHBUTTON,
        {margin, y, margin + std::max(buttonWidth, width(bundleText) + font_.X(14)), y + buttonHeight}, kBundle);
    Add(L"BUTTON", text("IDC_CLOSE"), WS_TABSTOP | BS_PUSHBUTTON,
        {clientWidth - margin - buttonWidth, y, clientWidth - margin, y + buttonHeight}, kClose);
    const int clientHeight = y + buttonHeight + margin;

    // The group boxes last in the z-order: drawn below the controls inside them.
    for (int id : {kCountersGroup, kTestGroup})
        SetWindowPos(Control(id), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    const DWORD style = static_cast<DWORD>(GetWindowLongW(window_, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongW(window_, GWL_EXSTYLE));
    RECT frame{0, 0, clientWidth, clientHeight};
    // Turns the client size into the outer window size for the caption and frame of these styles.
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int w = frame.right - frame.left, h = frame.bottom - frame.top;
    RECT over{};
    // Centres the window over the owner's rectangle, or over the work area when there is no owner.
    // Each offset is half the difference of the two sizes.
    if (owner_)
        GetWindowRect(owner_, &over);
    else
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &over, 0);
    SetWindowPos(window_, nullptr, over.left + (over.right - over.left - w) / 2,
                 over.top + (over.bottom - over.top - h) / 2, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

std::string LinkHealthDialog::ControlText(int id) const {
    HWND control = Control(id);
    const int length = GetWindowTextLengthW(control);
    // Leaves room for the terminating null that GetWindowTextW writes; only the `got` characters
    // are kept.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(control, text.data(), length + 1);
    // Controls hold CRLF line ends. They are turned back to LF here so the text compares equal to
    // the presenter's strings, which DrawTest writes out with ToCrLf.
    return FromCrLf(Narrow(text.data(), got));
}

void LinkHealthDialog::RefreshCounters() {
    const std::vector<std::string> values = presenter_->CounterValues();
    // A list of the wrong length leaves every value as it was instead of indexing past the list's
    // end.
    if (values.size() != static_cast<size_t>(LinkHealthPresenter::kCounterRows)) return;
    for (int row = 0; row < LinkHealthPresenter::kCounterRows; ++row) {
        // Only what changed: a static set to its own text flickers.
        if (ControlText(kCounterValueFirst + row) != values[static_cast<size_t>(row)])
            SetWindowTextW(Control(kCounterValueFirst + row), Wide(values[static_cast<size_t>(row)]).c_str());
    }
}

void LinkHealthDialog::DrawTest() {
    const bool running = presenter_->TestRunning();
    // Start is enabled only when no test runs and the presenter allows one. The edits are disabled
    // while a test runs.
    EnableWindow(Control(kStart), !running && presenter_->CanTest());
    EnableWindow(Control(kCancel), running);
    EnableWindow(Control(kCountEdit), !running);
    EnableWindow(Control(kSpacingEdit), !running);
    // For PBM_SETRANGE32 the upper bound goes in lParam; for PBM_SETPOS the position goes in
    // wParam.
    SendMessageW(Control(kProgress), PBM_SETRANGE32, 0, presenter_->ProgressTotal());
    SendMessageW(Control(kProgress), PBM_SETPOS, static_cast<WPARAM>(presenter_->ProgressDone()), 0);
    const std::string result = presenter_->ResultText();
    if (ControlText(kResult) != result) SetWindowTextW(Control(kResult), Wide(ToCrLf(result)).c_str());
}

void LinkHealthDialog::StartTest() {
    // The presenter parses the typed texts. An empty string means the test started; otherwise the
    // string holds the reason shown to the user.
    const std::string refusal = presenter_->StartTest(ControlText(kCountEdit), ControlText(kSpacingEdit));
    if (refusal.empty()) return;
    Box(refusal, MB_ICONWARNING);
    SetFocus(Control(kCountEdit));
}

void LinkHealthDialog::SaveBundle() {
    const std::string suggested = LinkHealthPresenter::DefaultBundleName(std::chrono::system_clock::now());
    // A chooser set through SetFileChooser replaces the save dialog. Nothing, or an empty path,
    // means the user backed out, and nothing is saved.
    const std::optional<std::string> path = chooser_ ? chooser_(suggested) : AskForPath(suggested);
    if (!path || path->empty()) return;
    const LinkHealthPresenter::BundleOutcome outcome = presenter_->SaveBundle(*path);
    Box(outcome.message, outcome.saved ? MB_ICONINFORMATION : MB_ICONWARNING);
}

std::optional<std::string> LinkHealthDialog::AskForPath(const std::string& suggested) {
    const std::string path = AskForSavePath(window_, {presenter_->Text("IDC_LINK_BUNDLE"), suggested, "Zip", "*.zip"});
    if (path.empty()) return std::nullopt;
    return path;
}

int LinkHealthDialog::Box(const std::string& text, UINT icon) {
    return MessageBoxW(window_, Wide(text).c_str(), Wide(kApplicationTitle).c_str(), MB_OK | icon);
}

void LinkHealthDialog::Show() {
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
}

void LinkHealthDialog::Close() {
    // Setting closed_ ends Exec's loop after the current message. The window is only hidden here;
    // it lives until the destructor.
    closed_ = true;
    // Only a modal run disabled the owner, so only a modal run re-enables it here.
    if (modal_ && owner_) EnableWindow(owner_, TRUE);
    ShowWindow(window_, SW_HIDE);
}

void LinkHealthDialog::Exec() {
    modal_ = true;
    closed_ = false;
    if (owner_) EnableWindow(owner_, FALSE);
    Show();
    SetFocus(Control(kStart));
    MSG msg;
    // closed_ is checked after each dispatched message, so a Close from any handler ends the loop.
    while (!closed_) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        // GetMessageW returns 0 for WM_QUIT and -1 for an error; either one leaves the loop.
        if (got <= 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));  // the outer loop ends too
            break;
        }
        // Lets Tab move between the controls, and turns Enter and Escape into IDOK and IDCANCEL
        // commands.
        if (IsDialogMessageW(window_, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // This also runs when WM_QUIT ended the loop and Close never ran. It gives activation back to
    // the owner.
    if (owner_) {
        EnableWindow(owner_, TRUE);
        SetActiveWindow(owner_);
    }
    modal_ = false;
}

LRESULT CALLBACK LinkHealthDialog::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<LinkHealthDialog*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // With no object yet (during creation) or no presenter (during destruction), the message gets
    // default handling.
    if (self && self->presenter_) return self->OnMessage(message, wParam, lParam);
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT LinkHealthDialog::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const Palette& skin = Skin();
    switch (message) {
        case WM_COMMAND:
            // Only button clicks are handled; other notifications fall through to DefWindowProc.
            if (HIWORD(wParam) != BN_CLICKED) break;
            switch (LOWORD(wParam)) {
                case kStart:
                case IDOK:  // Enter
                    // Enter arrives as IDOK even while a test runs. The enabled check keeps it
                    // from starting a second test.
                    if (IsWindowEnabled(Control(kStart))) StartTest();
                    return 0;
                case kCancel:
                    CancelTest();
                    return 0;
                case kBundle:
                    SaveBundle();
                    return 0;
                case kClose:  // and Escape
                    Close();
                    return 0;
                default:
                    break;
            }
            break;
        // The caption's close box hides the dialog, the same as the Close button, instead of
        // destroying the window.
        case WM_CLOSE:
            Close();
            return 0;
        case WM_TIMER:
            if (wParam == kRefreshTimer) {
                RefreshCounters();
                return 0;
            }
            break;
        case WM_ERASEBKGND: {
            RECT r;
            GetClientRect(window_, &r);
            // Paints the skin's window colour behind everything, including the inside of the group
            // boxes. Returning 1 tells Windows the background is already erased.
            FillRect(reinterpret_cast<HDC>(wParam), &r, SkinBrush(skin.window));
            return 1;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            // Statics and group boxes ask for their colours here. The returned brush fills their
            // background so they match the dialog.
            SetBkColor(dc, skin.window);
            SetTextColor(dc, skin.text);
            return reinterpret_cast<LRESULT>(SkinBrush(skin.window));
        }
        default:
            break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace kelvora::win
