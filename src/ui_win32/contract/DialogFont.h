#pragma once
#include <string>

#include "pages/contract/PageLayout.h"
#include "ui_win32/support/Win32.h"

namespace kelvora::win {

// The dialog font ("MS Shell Dlg", 11 pixels, as a dialog template at
// 8 points asks) and the conversion of dialog units into pixels, with the
// same rule as the platform's dialogs: a unit is a quarter of the font's
// average character width across and an eighth of its height down.
class DialogFont {
public:
    DialogFont();
    ~DialogFont();
    DialogFont(const DialogFont&) = delete;
    DialogFont& operator=(const DialogFont&) = delete;

    HFONT Font() const { return font_; }
    HFONT Bold() const { return bold_; }
    int BaseX() const { return baseX_; }
    int BaseY() const { return baseY_; }
    int LineHeight() const { return lineHeight_; }
    int X(int dlu) const { return MulDiv(dlu, baseX_, 4); }
    int Y(int dlu) const { return MulDiv(dlu, baseY_, 8); }
    RECT ToPixels(const DluRect& r) const;

    // Width and height of a text in `font` (the dialog font when null); lines split at "\n".
    SIZE Measure(const std::wstring& text, HFONT font = nullptr) const;

    // A font of its own for a control (face, pixel height, width, weight); the
    // caller deletes it.
    HFONT Make(const std::wstring& face, int heightPx, int widthPx, int weight) const;

    // The face the dialog font is made of.
    static const wchar_t* Face();

private:
    HFONT font_ = nullptr;
    HFONT bold_ = nullptr;
    int baseX_ = 6, baseY_ = 13, lineHeight_ = 13;
};

}  // namespace kelvora::win
