/*
 * Keeps one palette for the whole process. It starts from the colours built into Palette, LoadSkin
 * overwrites them in place from the [Colors] section of the skin's INI file, and Skin() hands them
 * out read-only. Colours read before LoadSkin runs are the built-in ones. SkinBrush caches one
 * solid brush per colour for the life of the process, so callers share those brushes.
 */
#include "ui_win32/skin/Skin.h"

#include <map>
#include <utility>

#include "ui_win32/support/Text.h"

namespace kelvora::win {

namespace {

Palette& MutablePalette() {
    static Palette palette;
    return palette;
}

bool ParseColor(const std::wstring& text, COLORREF& out) {
    // Only the full "#rrggbb" form passes, so a short "#fff" or a value without '#' leaves the
    // colour unchanged. Hex digits may be either case.
    if (text.size() != 7 || text[0] != L'#') return false;
    unsigned value = 0;
    for (size_t i = 1; i < 7; ++i) {
        const wchar_t c = text[i];
        unsigned digit = 0;
        if (c >= L'0' && c <= L'9')
            digit = static_cast<unsigned>(c - L'0');
        else if (c >= L'a' && c <= L'f')
            digit = static_cast<unsigned>(c - L'a' + 10);
        else if (c >= L'A' && c <= L'F')
            digit = static_cast<unsigned>(c - L'A' + 10);
        else
            return false;
        // "#1f4f8f" accumulates to 0x1f4f8f, and the shifts below split it into RGB(0x1f, 0x4f,
        // 0x8f).
        value = value * 16 + digit;
    }
    out = RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
    return true;
}

}  // namespace

bool LoadSkin(const std::string& programDirectory) {
    std::wstring path = Wide(programDirectory) + L"\\Styles\\" + kSkinFolder + L"\\" + kSkinSettings;
    // Only the file's existence is checked; when it is missing the palette is left untouched.
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
    Palette& p = MutablePalette();
    const std::pair<const wchar_t*, COLORREF*> names[] = {
        {L"Frame", &p.frame},
        {L"Caption", &p.caption},
        {L"CaptionEnd", &p.captionEnd},
        {L"CaptionText", &p.captionText},
        {L"CaptionHover", &p.captionHover},
        {L"CloseHover", &p.closeHover},
        {L"Window", &p.window},
        {L"Panel", &p.panel},
        {L"Border", &p.border},
        {L"Text", &p.text},
        {L"Disabled", &p.disabled},
        {L"Button", &p.button},
        {L"ButtonEnd", &p.buttonEnd},
        {L"ButtonHover", &p.buttonHover},
        {L"ButtonPressed", &p.buttonPressed},
        {L"Accent", &p.accent},
        {L"Base", &p.base},
        {L"Selection", &p.selection},
    };
    for (const auto& [name, target] : names) {
        wchar_t value[32] = {};
        // An absent key yields the empty default, which ParseColor rejects. Text longer than the
        // 32-character buffer is cut, so it can't be seven characters and is rejected too.
        GetPrivateProfileStringW(L"Colors", name, L"", value, 32, path.c_str());
        ParseColor(value, *target);  // a missing or odd value keeps the built-in colour
    }
    return true;
}

const Palette& Skin() { return MutablePalette(); }

HBRUSH SkinBrush(COLORREF color) {
    static std::map<COLORREF, HBRUSH> brushes;
    // The first lookup of a colour inserts a null handle.
    HBRUSH& brush = brushes[color];
    // A failed CreateSolidBrush leaves the entry null, so the next call with that colour tries
    // again.
    if (!brush) brush = CreateSolidBrush(color);
    return brush;
}

}  // namespace kelvora::win
