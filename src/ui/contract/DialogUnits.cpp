/*
 * Picks the dialog font and measures it once to get the base units that the header's X and Y
 * conversions scale by.
 */
#include "ui/contract/DialogUnits.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>
#include <algorithm>

namespace kelvora {

QFont DialogUnits::DialogFont() {
    // "MS Shell Dlg" is a Windows alias; these faces share its proportions
    // best, in this order.
    static const char* const kFaces[] = {"MS Shell Dlg", "Tahoma",    "Microsoft Sans Serif",  "Liberation Sans",
                                         "Arimo",        "Noto Sans", "DejaVu Sans Condensed", "DejaVu Sans"};
    const QStringList families = QFontDatabase::families();
    QFont font;
    // The first face present wins; if none is present, the default QFont is kept.
    for (const char* face : kFaces) {
        if (families.contains(QString::fromLatin1(face), Qt::CaseInsensitive)) {
            font = QFont(QString::fromLatin1(face));
            break;
        }
    }
    font.setPixelSize(11);  // 8 points at 96 dots per inch
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

DialogUnits::DialogUnits() : DialogUnits(DialogFont()) {}

DialogUnits::DialogUnits(const QFont& font) : font_(font) {
    const QFontMetrics metrics(font_);
    const int width = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The 52 letters make width/26 twice the average width, and (x+1)/2 rounds it half up: 312
    // pixels gives 12, then 6. A minimum of 1 keeps the conversions from collapsing to zero.
    baseX_ = std::max(1, (width / 26 + 1) / 2);
    // The vertical base is the font's full line height.
    baseY_ = std::max(1, metrics.height());
}

}  // namespace kelvora
