#pragma once
#include <string>

#include "ui_win32/support/Win32.h"

namespace kelvora::win {

// The skin's colours: the same "Le5" folder and "NormalBlue.INI" as the Qt
// window reads, section [Colors]. The Qt style sheet itself is not read; the
// window draws its own caption, frames, buttons and title bars with these.
struct Palette {
    COLORREF frame = RGB(0x1f, 0x4f, 0x8f);
    COLORREF caption = RGB(0x2a, 0x63, 0xad);
    COLORREF captionEnd = RGB(0x3f, 0x7f, 0xcf);
    COLORREF captionText = RGB(0xff, 0xff, 0xff);
    COLORREF captionHover = RGB(0x4f, 0x8f, 0xdf);
    COLORREF closeHover = RGB(0xd9, 0x44, 0x3a);
    COLORREF window = RGB(0xe4, 0xec, 0xf7);
    COLORREF panel = RGB(0xf3, 0xf7, 0xfc);
    COLORREF border = RGB(0x9d, 0xb5, 0xd6);
    COLORREF text = RGB(0x10, 0x2a, 0x4c);
    COLORREF disabled = RGB(0x8a, 0x9b, 0xb3);
    COLORREF button = RGB(0xf7, 0xfa, 0xff);
    COLORREF buttonEnd = RGB(0xdb, 0xe7, 0xf6);
    COLORREF buttonHover = RGB(0xff, 0xf4, 0xdc);
    COLORREF buttonPressed = RGB(0xf5, 0xc7, 0x7a);
    COLORREF accent = RGB(0xe8, 0x86, 0x1a);
    COLORREF base = RGB(0xff, 0xff, 0xff);
    COLORREF selection = RGB(0x3f, 0x7f, 0xcf);
};

inline constexpr const wchar_t* kSkinFolder = L"Le5";
inline constexpr const wchar_t* kSkinSettings = L"NormalBlue.INI";

// Reads <programDirectory>/Styles/Le5/NormalBlue.INI; false (and the colours
// above) when it is missing. Colours are "#rrggbb".
bool LoadSkin(const std::string& programDirectory);
const Palette& Skin();

// Brushes of the skin's colours, made once and kept for the process.
HBRUSH SkinBrush(COLORREF color);

}  // namespace kelvora::win
