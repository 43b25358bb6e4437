/*
 * Runs a page as a modal dialog. It registers the dialog class, creates a popup, lets a
 * Win32PageView build the page's controls in it, sizes and centres the popup to the view's
 * content, and pumps messages until the view reports that it ended. DialogProc reaches the view
 * through GWLP_USERDATA, which RunModal sets just after making the view and clears before
 * destroying it. The owner is disabled only while the loop runs, and is re-enabled and reactivated
 * afterwards. The returned value is the result the view recorded.
 */
#include "ui_win32/contract/Win32ModalRunner.h"

#include <memory>

#include "pages/contract/Page.h"
#include "pages/dialogs/CWaitDlg.h"
#include "ui_win32/contract/Win32PageView.h"
#include "ui_win32/images/Images.h"
#include "ui_win32/skin/Skin.h"
#include "ui_win32/support/WindowClass.h"

namespace kelvora::win {

namespace {

constexpr const wchar_t* kDialogClass = L"KelvoraDialog";

LRESULT CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The pointer is null before RunModal stores the view and after it clears it. In those moments
    // WM_CLOSE is swallowed without closing, and other messages get the default handling.
    auto* view = reinterpret_cast<Win32PageView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (message) {
        case WM_CLOSE:
            // The close button: the presenter decides, as for Escape.
            if (view) view->OnEscapeKey();
            return 0;
        case WM_NCPAINT: {
            // A bordered box without caption: a frame in the skin's colour.
            const LRESULT r = DefWindowProcW(hwnd, message, wParam, lParam);
            if (!(GetWindowLongW(hwnd, GWL_STYLE) & WS_CAPTION)) {
                HDC dc = GetWindowDC(hwnd);
                RECT w;
                GetWindowRect(hwnd, &w);
                // Window DC coordinates start at the window's top-left corner, so the screen
                // rectangle is moved to the origin.
                OffsetRect(&w, -w.left, -w.top);
                FrameRect(dc, &w, SkinBrush(Skin().frame));
                ReleaseDC(hwnd, dc);
            }
            return r;
        }
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

void RegisterDialogClass() {
    // The icon is made on the first call and kept for the life of the process; repeat calls only
    // register again.
    static HICON icon = MakeApplicationIcon(32);
    RegisterWindowClass(kDialogClass, DialogProc, icon);
}

}  // namespace

int Win32ModalRunner::RunModal(Page& dialog) {
    RegisterDialogClass();
    // With no owner set, the active window owns the dialog. That may be null, and then the dialog
    // is centred on the work area and nothing is disabled.
    HWND owner = owner_ ? owner_ : GetActiveWindow();
    const PageLayout layout = dialog.Layout();
    const bool captioned = !layout.caption.empty();
    // A layout without a caption gets a thin border, which DialogProc repaints in the skin's frame
    // colour.
    const DWORD style = WS_POPUP | WS_CLIPCHILDREN | (captioned ? WS_CAPTION | WS_SYSMENU : WS_BORDER);
    const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
    HWND window = CreateWindowExW(exStyle, kDialogClass, L"", style, 0, 0, 100, 100, owner, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    // The popup is both the window and the root that the controls are made in. The view builds the
    // controls at once, so ContentSize is known on the next line.
    auto view = std::make_unique<Win32PageView>(dialog, window, window, font_);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view.get()));

    // The client area at the layout's size, centred over the owner.
    const SIZE content = view->ContentSize();
    RECT frame{0, 0, content.cx, content.cy};
    // Grows the content size to the outer size for this style, so the client area comes out
    // exactly the content size.
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    RECT over{};
    if (owner)
        GetWindowRect(owner, &over);
    else
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &over, 0);
    // Centred by half the difference. A dialog larger than its owner gets a negative offset and
    // extends past the owner on both sides.
    SetWindowPos(window, nullptr, over.left + (over.right - over.left - width) / 2,
                 over.top + (over.bottom - over.top - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);

    // Runs before the window is shown. A page that calls EndDialog here skips the whole loop, and
    // its window is never shown.
    dialog.OnInitDialog();
    int result = kIdCancel;
    if (!view->Ended()) {
        // While the logger restarts the program waits, and the pointer says so.
        const bool waiting = dynamic_cast<CWaitDlg*>(&dialog) != nullptr;
        HCURSOR previous = waiting ? SetCursor(LoadCursorW(nullptr, IDC_WAIT)) : nullptr;
        if (owner) EnableWindow(owner, FALSE);
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
        if (shown_) shown_(window, *view);
        MSG msg;
        while (!view->Ended()) {
            const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
            if (got <= 0) {
                // GetMessageW returns 0 for WM_QUIT and -1 on failure. Posting the quit code again
                // passes WM_QUIT on, so the enclosing message loop also ends.
                PostQuitMessage(static_cast<int>(msg.wParam));  // the outer loop ends too
                break;
            }
            // The view sees Enter and Escape first. IsDialogMessageW would otherwise turn them
            // into IDOK and IDCANCEL commands itself.
            if (view->TranslateKey(msg)) continue;
            if (IsDialogMessageW(window, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // The owner is re-enabled while the dialog still exists, so activation can return to it
        // and not to another application.
        if (owner) EnableWindow(owner, TRUE);
        if (waiting) SetCursor(previous);
    }
    result = view->Result();
    // Cleared before the view goes, so messages sent during DestroyWindow find no pointer to a
    // deleted view.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    view.reset();  // detaches the presenter before the controls go
    DestroyWindow(window);
    if (owner) SetActiveWindow(owner);
    return result;
}

}  // namespace kelvora::win
