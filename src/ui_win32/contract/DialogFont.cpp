#include "ui_win32/contract/DialogFont.h"

#include <algorithm>

namespace kelvora::win {

const wchar_t* DialogFont::Face() { return L"MS Shell Dlg"; }

HFONT DialogFont::Make(const std::wstring& face, int heightPx, int widthPx, int weight) const {
    return CreateFontW(-heightPx, widthPx, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS,
                       face.empty() ? Face() : face.c_str());
}

DialogFont::DialogFont() {
    font_ = Make(Face(), 11, 0, FW_NORMAL);
    bold_ = Make(Face(), 11, 0, FW_BOLD);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font_);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SIZE size{};
    static const wchar_t kAlphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    GetTextExtentPoint32W(dc, kAlphabet, 52, &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    baseX_ = std::max(1, static_cast<int>((size.cx / 26 + 1) / 2));
    baseY_ = std::max(1, static_cast<int>(metrics.tmHeight));
    lineHeight_ = baseY_;
}

DialogFont::~DialogFont() {
    DeleteObject(font_);
    DeleteObject(bold_);
}

RECT DialogFont::ToPixels(const DluRect& r) const {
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
