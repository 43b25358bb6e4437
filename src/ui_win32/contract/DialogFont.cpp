/*
 * Creates and owns the dialog font pair, normal and bold, at one DPI, and derives from the normal
 * font the base units that X, Y and ToPixels use to turn dialog units into pixels. SetDpi is the
 * one place where the fonts are made and the units measured. It also measures a 96 DPI copy, so
 * WithUnitsX and WithUnitsY can scale 96 DPI pixel lengths in step with the units. DPI lookups use
 * the per-monitor or system function from user32 when it exists, then the screen's LOGPIXELSY,
 * then 96. Measure adds up text extents line by line, in a given font or the dialog font.
 */
#include "ui_win32/contract/DialogFont.h"

#include <algorithm>

namespace kelvora::win {

namespace {

// From user32 when it has it: the program still starts on Windows 7.
template <typename Function>
Function User32(const char* name) {
    // Looked up by name at run time, so the executable imports no function that an older user32
    // lacks. The result is null when the module or the function is absent.
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

int ScreenDpi() {
    HDC dc = GetDC(nullptr);
    const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 0;
    if (dc) ReleaseDC(nullptr, dc);
    // A missing DC or a zero LOGPIXELSY gives 96 rather than 0, so no font is ever made at a zero
    // size.
    return dpi > 0 ? dpi : DialogFont::kBaseDpi;
}

// A font's dialog base units: its average character width (as the
// platform's dialogs measure it) and its height.
SIZE BaseUnits(HFONT font) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SIZE size{};
    static const wchar_t kAlphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // All 52 letters are measured in one call and the width is averaged from the total: (cx / 26 +
    // 1) / 2 is cx / 52 rounded to the nearest pixel. For example, a 312-pixel extent gives (12 +
    // 1) / 2 = 6. Both units are kept at least 1, so X() and Y() never turn every length into
    // zero.
    GetTextExtentPoint32W(dc, kAlphabet, 52, &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return SIZE{std::max(1, static_cast<int>((size.cx / 26 + 1) / 2)), std::max(1, static_cast<int>(metrics.tmHeight))};
}

}  // namespace

const wchar_t* DialogFont::Face() { return L"MS Shell Dlg"; }

int DialogFont::SystemDpi() {
    using GetDpiForSystemFn = UINT(WINAPI*)();
    // The static means the lookup runs once per process; later calls only invoke the pointer.
    static const auto getDpiForSystem = User32<GetDpiForSystemFn>("GetDpiForSystem");
    if (getDpiForSystem) {
        const UINT dpi = getDpiForSystem();
        // A zero answer is not trusted and falls through to the screen's DPI.
        if (dpi > 0) return static_cast<int>(dpi);
    }
    return ScreenDpi();
}

int DialogFont::WindowDpi(HWND window) {
    using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = User32<GetDpiForWindowFn>("GetDpiForWindow");
    if (getDpiForWindow && window) {
        const UINT dpi = getDpiForWindow(window);
        if (dpi > 0) return static_cast<int>(dpi);
    }
    return SystemDpi();
}

HFONT DialogFont::MakeAtPixels(const std::wstring& face, int heightPx, int widthPx, int weight) {
    // A negative height asks for that character height without internal leading, rather than the
    // cell height. A width of 0 lets the font mapper choose the width from the height. An empty
    // face means the dialog face.
    return CreateFontW(-heightPx, widthPx, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS,
                       face.empty() ? Face() : face.c_str());
}

HFONT DialogFont::Make(const std::wstring& face, int heightPx, int widthPx, int weight) const {
    // A width of 0 stays 0 instead of being scaled, so the mapper still picks the natural width.
    return MakeAtPixels(face, Px(heightPx), widthPx > 0 ? Px(widthPx) : 0, weight);
}

DialogFont::DialogFont(int dpi) { SetDpi(dpi); }

void DialogFont::SetDpi(int dpi) {
    // The new fonts first: no handle of the old ones comes back as a new one.
    HFONT oldFont = font_, oldBold = bold_;
    // A DPI of zero or below is treated as 96, so Px and the unit ratios always have a positive
    // divisor.
    dpi_ = dpi > 0 ? dpi : kBaseDpi;
    // 8 points at the DPI, as a dialog template asks: 11 pixels at 96 DPI,
    // 16 at 144 (the 150 % display: half as large again).
    pixelHeight_ = MulDiv(8, dpi_, 72);
    font_ = MakeAtPixels(Face(), pixelHeight_, 0, FW_NORMAL);
    bold_ = MakeAtPixels(Face(), pixelHeight_, 0, FW_BOLD);
    if (oldFont) DeleteObject(oldFont);
    if (oldBold) DeleteObject(oldBold);
    const SIZE units = BaseUnits(font_);
    baseX_ = units.cx;
    baseY_ = units.cy;
    // Measure gives empty and short lines this height, so each line counts as one full text line.
    lineHeight_ = baseY_;
    if (dpi_ == kBaseDpi) {
        baseX96_ = baseX_;
        baseY96_ = baseY_;
    } else {
        // At any other DPI, the 96 DPI units come from a temporary 11-pixel font that is made and
        // deleted here. WithUnitsX/Y then scale by the ratio of the measured units, which can
        // differ from the plain DPI ratio because glyph widths do not grow exactly with the size.
        HFONT at96 = MakeAtPixels(Face(), MulDiv(8, kBaseDpi, 72), 0, FW_NORMAL);
        const SIZE units96 = BaseUnits(at96);
        DeleteObject(at96);
        baseX96_ = units96.cx;
        baseY96_ = units96.cy;
    }
}

void DialogFont::Release() {
    if (font_) DeleteObject(font_);
    if (bold_) DeleteObject(bold_);
    font_ = bold_ = nullptr;
}

DialogFont::~DialogFont() { Release(); }

RECT DialogFont::ToPixels(const DluRect& r) const {
    // Origin and extent are converted separately, so a rectangle's pixel width is X(width)
    // wherever it starts, and controls of equal width stay equal.
    const int x = X(r.x), y = Y(r.y);
    return RECT{x, y, x + X(r.width), y + Y(r.height)};
}

SIZE DialogFont::Measure(const std::wstring& text, HFONT font) const {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font ? font : font_);
    SIZE total{0, 0};
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(L'\n', start);
        const std::wstring line = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        SIZE s{};
        GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &s);
        // An empty line reports no height from GetTextExtentPoint32W. It, and any shorter line,
        // counts as lineHeight_, so "a\n\nb" is three lines tall. The width is that of the widest
        // line.
        if (line.empty()) s.cy = lineHeight_;
        total.cx = std::max(total.cx, s.cx);
        total.cy += std::max<LONG>(s.cy, lineHeight_);
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return total;
}

}  // namespace kelvora::win
