#pragma once
#include <string>

#include "pages/contract/PageLayout.h"
#include "ui_win32/support/Win32.h"

namespace kelvora::win {

// The dialog font ("MS Shell Dlg" at 8 points, as a dialog template asks:
// 11 pixels at 96 DPI, 16 at 144) and the
// conversion of dialog units into pixels, with the same rule as the
// platform's dialogs: a unit is a quarter of the font's average character
// width across and an eighth of its height down. Sizes the window gives in
// pixels are pixels at 96 DPI: Px() makes them the display's.
class DialogFont {
public:
    static constexpr int kBaseDpi = 96;

    explicit DialogFont(int dpi = kBaseDpi);
    ~DialogFont();
    DialogFont(const DialogFont&) = delete;
    DialogFont& operator=(const DialogFont&) = delete;

    // Makes the fonts again for another DPI (the window moved to another
    // monitor); handles of the old fonts are gone afterwards.
    void SetDpi(int dpi);

    HFONT Font() const { return font_; }
    HFONT Bold() const { return bold_; }
    int Dpi() const { return dpi_; }
    // The dialog font's height in pixels.
    int PixelHeight() const { return pixelHeight_; }
    // A size in pixels at 96 DPI as pixels at this font's DPI.
    int Px(int px) const { return MulDiv(px, dpi_, kBaseDpi); }
    // A length in pixels at 96 DPI that goes with lengths in dialog units
    // (the page area beside controls placed in them): scaled as the units are.
    int WithUnitsX(int px) const { return MulDiv(px, baseX_, baseX96_); }
    int WithUnitsY(int px) const { return MulDiv(px, baseY_, baseY96_); }
    int BaseX() const { return baseX_; }
    int BaseY() const { return baseY_; }
    int LineHeight() const { return lineHeight_; }
    int X(int dlu) const { return MulDiv(dlu, baseX_, 4); }
    int Y(int dlu) const { return MulDiv(dlu, baseY_, 8); }
    RECT ToPixels(const DluRect& r) const;

    // Width and height of a text in `font` (the dialog font when null); lines split at "\n".
    SIZE Measure(const std::wstring& text, HFONT font = nullptr) const;

    // A font of its own for a control (face, pixel height and width at 96
    // DPI, weight), made at this font's DPI; the caller deletes it.
    HFONT Make(const std::wstring& face, int heightPx, int widthPx, int weight) const;
    // The same at the pixel sizes given, whatever the DPI (a picture saved to a file).
    static HFONT MakeAtPixels(const std::wstring& face, int heightPx, int widthPx, int weight);

    // The face the dialog font is made of.
    static const wchar_t* Face();

    // The DPI of the system (the primary monitor's), and of the monitor a
    // window is on where the system tells it per monitor (Windows 8.1 and
    // later); Windows 7 has neither function, and the screen's LOGPIXELSY
    // answers.
    static int SystemDpi();
    static int WindowDpi(HWND window);

private:
    void Release();

    HFONT font_ = nullptr;
    HFONT bold_ = nullptr;
    int dpi_ = kBaseDpi;
    int pixelHeight_ = 11;
    int baseX96_ = 6, baseY96_ = 13;  // the dialog units at 96 DPI
    int baseX_ = 6, baseY_ = 13, lineHeight_ = 13;
};

}  // namespace kelvora::win
