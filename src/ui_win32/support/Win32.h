#pragma once
// The Win32 headers as every file of ui_win32 takes them: Unicode entry
// points, no min/max macros, and no MessageBox macro, which would rename
// PageView::MessageBox in the files that see it.
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// windows.h before commctrl.h
#include <commctrl.h>
#include <shellapi.h>
#undef MessageBox
#undef LoadImage
#undef DrawText
