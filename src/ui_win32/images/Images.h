#pragma once
#include "ui_win32/support/Win32.h"

namespace kelvora::win {

// The program's images by resource number, drawn with GDI at the size of
// the rectangle: navigation buttons (selected / unselected, Chinese / other
// languages), language flags, the navigation background, section title
// bars, the application icon (128) and the GPRS page's signal bars
// (144-149). False (and nothing drawn) for an unknown number.
// `under` is the colour a section title bar fades into; `dpi` the display's,
// which the margins, corners and glyph sizes inside the images follow.
bool DrawImage(HDC dc, int imageId, const RECT& r, COLORREF under = CLR_INVALID, int dpi = 96);
// The same image in greys, lighter: a disabled image button.
bool DrawImageGreyed(HDC dc, int imageId, const RECT& r, int dpi = 96);
// The application icon at a square size; the caller destroys it.
HICON MakeApplicationIcon(int side);

// Fills a rectangle with a gradient from `from` to `to`, down or across.
void FillGradient(HDC dc, const RECT& r, COLORREF from, COLORREF to, bool down);

}  // namespace kelvora::win
