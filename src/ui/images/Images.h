#pragma once
#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace kelvora::Images {

// The program's images by resource number, drawn by code at the size asked
// for: navigation buttons (selected / unselected, Chinese / other
// languages), language flags, the navigation background, section title bars,
// the application icon (128) and the GPRS page's signal bars (144-149).
// Unknown numbers give a null pixmap.
QPixmap Pixmap(int imageId, QSize size);
QPixmap Greyed(const QPixmap& pixmap);
QIcon ApplicationIcon();

}  // namespace kelvora::Images
