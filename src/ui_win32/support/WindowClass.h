#pragma once
#include "ui_win32/support/Win32.h"

namespace kelvora::win {

// Registers a window class of ours the first time it is asked for: the
// program's instance, the arrow cursor, `icon` (none when null) and `proc`.
void RegisterWindowClass(const wchar_t* name, WNDPROC proc, HICON icon = nullptr);

}  // namespace kelvora::win
