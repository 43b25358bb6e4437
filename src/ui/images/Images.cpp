/*
 * Draws the program's images in code at whatever size a widget asks for, instead of loading files.
 * Pixmap is the entry point. It looks in a cache keyed by image id and size, then picks a drawer
 * by id: a navigation button found through the page catalogue, a GPRS signal level, a flag, the
 * navigation background, the title bar or the program icon. It stores the result in the cache. The
 * drawing helpers share no state, and each paints a fresh pixmap of the requested size. Greyed
 * fades any pixmap toward light grey, and ApplicationIcon gathers the program icon at several
 * sizes through Pixmap.
 */
#include "ui/images/Images.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <cmath>

#include "pages/main/COstrelDlg.h"
#include "pages/main/NavigationGlyph.h"
#include "pages/main/PageCatalogue.h"
#include "pages/settings/CGPRSDialog.h"
#include "ui/contract/DialogUnits.h"
#include "ui/images/ProgramIcon.h"

namespace kelvora::Images {

namespace {

// Where an image id sits among the navigation pages: an index into NavigationPages() (-1 when the
// id is no navigation image), whether it is the selected look, and which language's label it
// carries.
struct NavigationImage {
    int index = -1;
    bool selected = false;
    bool chinese = false;
};

// Scans the pages in catalogue order and returns the first field equal to id. The Other fields are
// tested before the Chinese ones, so an id shared by both languages is reported with chinese
// false.
NavigationImage FindNavigationImage(int id) {
    const auto pages = NavigationPages();
    for (int i = 0; i < static_cast<int>(pages.size()); ++i) {
        const auto& n = pages[i]->images;
        // The LAN button shares its images between the languages.
        if (id == n.selectedOther) return {i, true, false};
        if (id == n.unselectedOther) return {i, false, false};
        if (id == n.selectedChinese) return {i, true, true};
        if (id == n.unselectedChinese) return {i, false, true};
    }
    return {};
}

// A page's glyph (pages/main/NavigationGlyph.h), in a square of side s at the origin.
void DrawGlyph(QPainter& p, int index, qreal s, const QColor& color) {
    p.save();
    p.setPen(QPen(color, nav::GlyphPenWidth(s), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Glyph points lie in a unit square scaled by s: with s = 20, the point (0.5, 0.25) lands at
    // (10, 5) from the origin the caller has translated to.
    auto at = [s](nav::GlyphPoint q) { return QPointF(q.x * s, q.y * s); };
    for (const nav::GlyphStroke& stroke : nav::NavigationGlyph(index)) {
        QPolygonF points;
        for (nav::GlyphPoint q : stroke.points) points << at(q);
        const bool filled =
            stroke.kind == nav::StrokeKind::FilledPolygon || stroke.kind == nav::StrokeKind::FilledCircle;
        // Only the filled kinds get a brush; every other stroke resets it to none, so a previous
        // fill never spills into an outline.
        p.setBrush(filled ? QBrush(color) : QBrush(Qt::NoBrush));
        switch (stroke.kind) {
            case nav::StrokeKind::Polyline:
                p.drawPolyline(points);
                break;
            case nav::StrokeKind::FilledPolygon:
                p.drawPolygon(points);
                break;
            case nav::StrokeKind::Circle:
            case nav::StrokeKind::FilledCircle:
                // The radius is also in unit-square terms, scaled by s and centred on the stroke's
                // first point.
                p.drawEllipse(points[0], stroke.radius * s, stroke.radius * s);
                break;
            case nav::StrokeKind::Arc:
                // QPainter takes arc angles in sixteenths of a degree, so a 90-degree span becomes
                // 1440.
                p.drawArc(QRectF(points[0], points[1]), static_cast<int>(stroke.startDeg * 16),
                          static_cast<int>(stroke.spanDeg * 16));
                break;
            case nav::StrokeKind::Rectangle:
                p.drawRect(QRectF(points[0], points[1]));
                break;
            case nav::StrokeKind::Dot:
                p.drawPoint(points[0]);
                break;
        }
    }
    // Restoring drops this glyph's pen and brush, so DrawNavigation's later text drawing starts
    // from its own settings.
    p.restore();
}

QPixmap DrawNavigation(const NavigationImage& n, QSize size) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The 1.5-pixel inset keeps the one-pixel rounded border and its antialiasing inside the
    // pixmap.
    const QRectF r = QRectF(pixmap.rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    if (n.selected) {
        g.setColorAt(0, QColor(255, 196, 92));
        g.setColorAt(1, QColor(232, 128, 20));
    } else {
        g.setColorAt(0, QColor(252, 253, 255));
        g.setColorAt(1, QColor(203, 221, 242));
    }
    p.setBrush(g);
    p.setPen(QPen(n.selected ? QColor(176, 92, 8) : QColor(122, 154, 196), 1));
    p.drawRoundedRect(r, 5, 5);
    const QColor ink = n.selected ? QColor(Qt::white) : QColor(26, 60, 112);
    // The glyph's side follows the button's height up to a cap: a height of 32 gives 16.64, and a
    // height of 50 gives 26, capped to 22.
    const qreal glyph = std::min<qreal>(size.height() * 0.52, 22);
    // Moves the origin so DrawGlyph's square sits 9 pixels in from the left edge, centred
    // vertically.
    p.translate(r.left() + 9, r.center().y() - glyph / 2);
    DrawGlyph(p, n.index, glyph, ink);
    // Drops the glyph's translation so the text rectangle below is in pixmap coordinates.
    p.resetTransform();
    QFont font = DialogUnits::DialogFont();
    // The font is 3/10 of the height, at least 10 pixels: a height of 32 gives 9, raised to 10; a
    // height of 40 gives 12.
    font.setPixelSize(std::max(10, size.height() * 3 / 10));
    font.setBold(true);
    p.setFont(font);
    p.setPen(ink);
    // The label starts 6 pixels past the glyph: the 9-pixel margin plus the glyph side plus 6.
    const QRectF text = r.adjusted(glyph + 15, 0, -4, 0);
    // The index is valid here because Pixmap calls this only when FindNavigationImage found one.
    const PageEntry& page = *NavigationPages()[n.index];
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap,
               QString::fromUtf8(n.chinese ? page.imageLabelChinese : page.imageLabel));
    return pixmap;
}

void DrawChineseFlag(QPainter& p, const QRectF& r) {
    p.fillRect(r, QColor(222, 41, 16));
    // Ten points alternate between the outer and inner radius, starting straight up (-pi/2) and
    // stepping pi/5. The rotation turns the whole star.
    auto star = [&p](QPointF c, qreal radius, qreal rotation) {
        QPainterPath path;
        for (int k = 0; k < 10; ++k) {
            const qreal rr = k % 2 ? radius * 0.382 : radius;
            const qreal a = -M_PI / 2 + rotation + k * M_PI / 5;
            const QPointF q(c.x() + rr * std::cos(a), c.y() + rr * std::sin(a));
            k == 0 ? path.moveTo(q) : path.lineTo(q);
        }
        path.closeSubpath();
        p.fillPath(path, QColor(255, 222, 0));
    };
    // Positions are on a grid whose height is 20 units: for a 40-pixel-high flag, u is 2, and the
    // large star is centred at (10, 10) with radius 6.
    const qreal u = r.height() / 20;
    star(r.topLeft() + QPointF(5 * u, 5 * u), 3 * u, 0);
    star(r.topLeft() + QPointF(10 * u, 2 * u), u, 0.4);
    star(r.topLeft() + QPointF(12 * u, 4 * u), u, 0.9);
    star(r.topLeft() + QPointF(12 * u, 7 * u), u, 0);
    star(r.topLeft() + QPointF(10 * u, 9 * u), u, 0.4);
}

void DrawEnglishFlag(QPainter& p, const QRectF& r) {
    p.save();
    // The clip keeps the wide diagonal pens from painting past the flag's rectangle, and the
    // save/restore drops the clip afterwards.
    p.setClipRect(r);
    p.fillRect(r, QColor(1, 33, 105));
    const qreal h = r.height();
    p.setPen(QPen(Qt::white, h * 0.2));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.bottomLeft(), r.topRight());
    // Each red line is drawn over a wider white one, so white shows along both sides. The same
    // order holds for the upright cross below.
    p.setPen(QPen(QColor(200, 16, 46), h * 0.07));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.bottomLeft(), r.topRight());
    p.setPen(QPen(Qt::white, h * 0.33));
    p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
    p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
    p.setPen(QPen(QColor(200, 16, 46), h * 0.2));
    p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
    p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
    p.restore();
}

QPixmap DrawFlag(bool chinese, bool active, QSize size) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The 2-pixel inset leaves room for the 2.5-pixel frame drawn around the active flag.
    const QRectF r = QRectF(pixmap.rect()).adjusted(2, 2, -2, -2);
    chinese ? DrawChineseFlag(p, r) : DrawEnglishFlag(p, r);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(active ? QColor(255, 196, 92) : QColor(90, 110, 140), active ? 2.5 : 1));
    p.drawRect(r);
    p.end();
    if (active) return pixmap;
    // The language not in use: its flag in greys, a little darker.
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The inactive flag is turned to grey and darkened: white becomes 255*3/4+40 = 231,
            // and black becomes 40. Alpha is kept, so the rounded-off corners stay transparent.
            const int grey = qGray(line[x]) * 3 / 4 + 40;
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
        }
    }
    return QPixmap::fromImage(image);
}

QPixmap DrawNavigationBackground(QSize size) {
    QPixmap pixmap(size);
    // No transparent fill is needed, because the gradient covers every pixel.
    QPainter p(&pixmap);
    QLinearGradient g(0, 0, size.width(), 0);
    g.setColorAt(0, QColor(33, 78, 140));
    g.setColorAt(1, QColor(58, 110, 178));
    p.fillRect(pixmap.rect(), g);
    return pixmap;
}

QPixmap DrawTitleBar(QSize size) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size.width(), 0);
    g.setColorAt(0, QColor(24, 76, 148));
    g.setColorAt(0.75, QColor(52, 118, 196));
    // The last quarter fades to full transparency, so the bar's right end blends into what lies
    // behind it.
    g.setColorAt(1, QColor(52, 118, 196, 0));
    QPainterPath path;
    // The corner radius is the height divided by 2.5: a 20-pixel bar gets radius 8.
    path.addRoundedRect(QRectF(pixmap.rect()), size.height() / 2.5, size.height() / 2.5);
    p.fillPath(path, g);
    return pixmap;
}

// The program's icon, the same drawing as the desktop's (a logger box with the
// sun), kept centred in a size of another shape.
QPixmap DrawApplicationIcon(QSize size) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    // fromRawData wraps the bytes without copying them. The length leaves out the array's last
    // byte, the string terminator.
    QSvgRenderer renderer(QByteArray::fromRawData(kProgramIconSvg, sizeof kProgramIconSvg - 1));
    // An unreadable drawing yields the blank transparent pixmap, which Pixmap then caches like any
    // other result.
    if (!renderer.isValid()) return pixmap;
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const int side = std::min(size.width(), size.height());
    // The icon stays square and centred: in a 64x32 pixmap, the side is 32 and the drawing starts
    // at x 16.
    renderer.render(&p, QRectF((size.width() - side) / 2.0, (size.height() - side) / 2.0, side, side));
    return pixmap;
}

// The GPRS page's signal icon: five bars rising left to right, `level` of
// them lit; no signal at all adds a red cross.
QPixmap DrawSignalBars(int level, QSize size) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    constexpr int kBars = 5;
    // For a 48x16 pixmap, the gap is max(1, 2) = 2, and each bar is (48 - 12) / 5 = 7.2 pixels
    // wide.
    const qreal gap = std::max<qreal>(1, size.width() / 24.0);
    const qreal barWidth = (size.width() - gap * (kBars + 1)) / kBars;
    const qreal bottom = size.height() - 1;
    for (int k = 0; k < kBars; ++k) {
        // Bars rise in fifths of the height less 2: at height 16, they run from 2.8 to 14 pixels,
        // standing on y 15.
        const qreal height = (size.height() - 2) * (k + 1) / kBars;
        const QRectF bar(gap + k * (barWidth + gap), bottom - height, barWidth, height);
        // A level of 3 lights the three leftmost bars; a level of 0 lights none.
        const bool lit = k < level;
        p.setPen(QPen(lit ? QColor(22, 110, 40) : QColor(150, 158, 170), 1));
        p.setBrush(lit ? QColor(52, 170, 72) : QColor(222, 226, 232));
        p.drawRect(bar);
    }
    // The cross sits in the top-left corner over the unlit bars, with each arm spanning 0.45 of
    // the shorter side.
    if (level == 0) {
        p.setPen(QPen(QColor(200, 30, 30), std::max<qreal>(1.5, size.height() / 8.0), Qt::SolidLine, Qt::RoundCap));
        const qreal s = std::min(size.width(), size.height()) * 0.45;
        p.drawLine(QPointF(2, 2), QPointF(2 + s, 2 + s));
        p.drawLine(QPointF(2 + s, 2), QPointF(2, 2 + s));
    }
    return pixmap;
}

}  // namespace

// Averages each pixel's grey with white, fading the image for a disabled look: black becomes 127
// and white stays 255. Alpha is kept.
QPixmap Greyed(const QPixmap& pixmap) {
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grey = (qGray(line[x]) + 255) / 2;
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
        }
    }
    return QPixmap::fromImage(image);
}

QPixmap Pixmap(int imageId, QSize size) {
    // An empty size returns a null pixmap before the cache is touched, so no key is ever made for
    // a zero size.
    if (size.isEmpty()) return {};
    // The cache lives for the whole process and entries are never removed, so each id is drawn
    // once per size it is asked for.
    static QHash<QString, QPixmap> cache;
    // The key joins the id and the size: id 7 at 40x20 becomes "7/40x20".
    const QString key = QStringLiteral("%1/%2x%3").arg(imageId).arg(size.width()).arg(size.height());
    if (auto it = cache.find(key); it != cache.end()) return *it;
    QPixmap pixmap;
    // The order of tests decides the drawer: navigation images first, then the signal range, then
    // the fixed ids.
    if (const NavigationImage n = FindNavigationImage(imageId); n.index >= 0) {
        pixmap = DrawNavigation(n, size);
    } else if (imageId >= CGPRSDialog::kSignalIconFirst &&
               imageId < CGPRSDialog::kSignalIconFirst + CGPRSDialog::kSignalIconLevels) {
        // The level is the id's offset from the first signal icon, so the first id draws level 0
        // with its red cross.
        pixmap = DrawSignalBars(imageId - CGPRSDialog::kSignalIconFirst, size);
    } else {
        switch (imageId) {
            case mainwin::kChineseFlagActive:
                pixmap = DrawFlag(true, true, size);
                break;
            case mainwin::kChineseFlagInactive:
                pixmap = DrawFlag(true, false, size);
                break;
            case mainwin::kEnglishFlagActive:
                pixmap = DrawFlag(false, true, size);
                break;
            case mainwin::kEnglishFlagInactive:
                pixmap = DrawFlag(false, false, size);
                break;
            case mainwin::kNavigationBackground:
                pixmap = DrawNavigationBackground(size);
                break;
            case mainwin::kTitleBar:
                pixmap = DrawTitleBar(size);
                break;
            // Id 128 is the program icon; ApplicationIcon asks for it by this number.
            case 128:
                pixmap = DrawApplicationIcon(size);
                break;
            default:
                // An unknown id returns a null pixmap without caching it, so each later request
                // repeats the lookups.
                return {};
        }
    }
    cache.insert(key, pixmap);
    return pixmap;
}

QIcon ApplicationIcon() {
    QIcon icon;
    // Each size goes through Pixmap and is cached. QIcon then picks the nearest size when it shows
    // the icon.
    for (int side : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(Pixmap(128, QSize(side, side)));
    return icon;
}

}  // namespace kelvora::Images
