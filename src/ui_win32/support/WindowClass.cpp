/*
 * Registers a window class under the running module's instance once per name; a name the module
 * already knows returns early and keeps its first window procedure.
 */
#include "ui_win32/support/WindowClass.h"

namespace kelvora::win {

void RegisterWindowClass(const wchar_t* name, WNDPROC proc, HICON icon) {
    WNDCLASSW existing{};
    if (GetClassInfoW(GetModuleHandleW(nullptr), name, &existing)) return;
    WNDCLASSW c{};
    c.lpfnWndProc = proc;
    c.hInstance = GetModuleHandleW(nullptr);
    c.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    c.hIcon = icon;
    c.lpszClassName = name;
    RegisterClassW(&c);
}

}  // namespace kelvora::win
