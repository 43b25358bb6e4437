#pragma once
#include <QFont>
#include <QRect>
#include <QSize>

#include "pages/contract/PageLayout.h"

namespace kelvora {

// The dialog font ("MS Shell Dlg" 8 pt, or the closest face present) and
// the conversion of dialog units into pixels: one unit is a quarter of the
// font's average character width across and an eighth of its height down.
class DialogUnits {
public:
    DialogUnits();  // the dialog font of this system
    explicit DialogUnits(const QFont& font);

    const QFont& Font() const { return font_; }
    int BaseX() const { return baseX_; }
    int BaseY() const { return baseY_; }
    int X(int dlu) const { return (dlu * baseX_ + 2) / 4; }
    int Y(int dlu) const { return (dlu * baseY_ + 4) / 8; }
    QRect ToPixels(const DluRect& r) const { return QRect(X(r.x), Y(r.y), X(r.width), Y(r.height)); }
    QSize ToPixels(int widthDlu, int heightDlu) const { return QSize(X(widthDlu), Y(heightDlu)); }

    // The face that stands in for "MS Shell Dlg".
    static QFont DialogFont();

private:
    QFont font_;
    int baseX_ = 6, baseY_ = 13;
};

}  // namespace kelvora
