/*
 * Paints the program's images with GDI at any size and DPI. DrawImage maps an image id to a
 * painter (a navigation button, signal bars, a flag, the navigation background, the title bar or
 * the application icon) and restores the device context afterwards. The painters share small
 * helpers: Tools selects and frees one pen and brush, Mix and FillGradient blend colours line by
 * line, and rounded regions clip the gradients. DrawImageGreyed paints into an off-screen 32-bit
 * bitmap over a copy of the background and lightens the result to grey. MakeApplicationIcon builds
 * a masked icon from the same drawing.
 */
#include "ui_win32/images/Images.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "pages/main/COstrelDlg.h"
#include "pages/main/NavigationGlyph.h"
#include "pages/main/PageCatalogue.h"
#include "pages/settings/CGPRSDialog.h"
#include "ui_win32/contract/DialogFont.h"
#include "ui_win32/skin/Skin.h"
#include "ui_win32/support/Text.h"

namespace kelvora::win {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct NavigationImage {
    int index = -1;
    bool selected = false;
    bool chinese = false;
};

// Checks each navigation page's four image ids and returns the page index, the selected state and
// the language; index -1 means no match. Because the other-language ids are tested first, an id
// shared by both languages reports chinese as false.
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

// Blends each channel linearly, num/den of the way from a to b. For example, a channel going from
// 0 to 200 with num 1 and den 2 gives 100. A den below 1 counts as 1.
COLORREF Mix(COLORREF a, COLORREF b, int num, int den) {
    auto channel = [&](int shift) {
        const int ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        return static_cast<BYTE>(ca + (cb - ca) * num / std::max(1, den));
    };
    // COLORREF keeps red in the low byte, which is why the channels are read at shifts 0, 8 and 16
    // and passed to RGB in that order.
    return RGB(channel(0), channel(8), channel(16));
}

// Selects a pen and a brush for the scope of a drawing step.
class Tools {
public:
    // Round caps and joins make thick strokes end smoothly. The pen width is at least 1.
    Tools(HDC dc, COLORREF penColor, int penWidth, COLORREF brushColor, bool fill) : dc_(dc) {
        LOGBRUSH lb{BS_SOLID, penColor, 0};
        pen_ = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND, std::max(1, penWidth), &lb, 0,
                            nullptr);
        // Without fill, the stock null brush is used, so shapes draw only their outline. owned_
        // records that only a created brush must be deleted.
        brush_ = fill ? CreateSolidBrush(brushColor) : static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
        oldPen_ = SelectObject(dc_, pen_);
        oldBrush_ = SelectObject(dc_, brush_);
        owned_ = fill;
    }
    ~Tools() {
        // The old objects are put back first, so the pen and brush are no longer selected when
        // they are deleted.
        SelectObject(dc_, oldPen_);
        SelectObject(dc_, oldBrush_);
        DeleteObject(pen_);
        if (owned_) DeleteObject(brush_);
    }
    Tools(const Tools&) = delete;
    Tools& operator=(const Tools&) = delete;

private:
    HDC dc_;
    HPEN pen_;
    HBRUSH brush_;
    HGDIOBJ oldPen_, oldBrush_;
    bool owned_;
};

void Line(HDC dc, double x1, double y1, double x2, double y2) {
    MoveToEx(dc, static_cast<int>(std::lround(x1)), static_cast<int>(std::lround(y1)), nullptr);
    LineTo(dc, static_cast<int>(std::lround(x2)), static_cast<int>(std::lround(y2)));
}

void Circle(HDC dc, double cx, double cy, double radius) {
    // Ellipse leaves out the right and bottom edges of its box, so one pixel is added to keep the
    // circle as wide as its diameter.
    Ellipse(dc, static_cast<int>(std::lround(cx - radius)), static_cast<int>(std::lround(cy - radius)),
            static_cast<int>(std::lround(cx + radius)) + 1, static_cast<int>(std::lround(cy + radius)) + 1);
}

// A page's glyph (pages/main/NavigationGlyph.h), in a square of side s at (x, y).
void DrawGlyph(HDC dc, int index, double x, double y, double s, COLORREF color) {
    // Stroke points are fractions of the square: X and Y map 0..1 to x..x+s and y..y+s.
    const int pen = static_cast<int>(nav::GlyphPenWidth(s));
    auto X = [&](double f) { return x + s * f; };
    auto Y = [&](double f) { return y + s * f; };
    auto I = [](double v) { return static_cast<int>(std::lround(v)); };
    for (const nav::GlyphStroke& stroke : nav::NavigationGlyph(index)) {
        const bool filled =
            stroke.kind == nav::StrokeKind::FilledPolygon || stroke.kind == nav::StrokeKind::FilledCircle;
        // Filled shapes use a one-pixel pen so the fill keeps its outline. A new Tools for each
        // stroke resets the pen and the fill.
        Tools tools(dc, color, filled ? 1 : pen, color, filled);
        const auto& p = stroke.points;
        switch (stroke.kind) {
            case nav::StrokeKind::Polyline:
                for (size_t k = 1; k < p.size(); ++k) Line(dc, X(p[k - 1].x), Y(p[k - 1].y), X(p[k].x), Y(p[k].y));
                break;
            case nav::StrokeKind::FilledPolygon: {
                std::vector<POINT> points;
                for (nav::GlyphPoint q : p) points.push_back({I(X(q.x)), I(Y(q.y))});
                Polygon(dc, points.data(), static_cast<int>(points.size()));
                break;
            }
            case nav::StrokeKind::Circle:
            case nav::StrokeKind::FilledCircle:
                // Both circle kinds use the same call; only the brush chosen by Tools decides
                // whether the circle is filled.
                Circle(dc, X(p[0].x), Y(p[0].y), s * stroke.radius);
                break;
            case nav::StrokeKind::Arc: {
                // GDI draws counter-clockwise from the start point's ray to the end point's.
                const double cx = X((p[0].x + p[1].x) / 2), cy = Y((p[0].y + p[1].y) / 2);
                const double rx = s * (p[1].x - p[0].x) / 2, ry = s * (p[1].y - p[0].y) / 2;
                const double from = stroke.startDeg * kPi / 180, to = (stroke.startDeg + stroke.spanDeg) * kPi / 180;
                Arc(dc, I(X(p[0].x)), I(Y(p[0].y)), I(X(p[1].x)), I(Y(p[1].y)), I(cx + rx * std::cos(from)),
                    I(cy - ry * std::sin(from)), I(cx + rx * std::cos(to)), I(cy - ry * std::sin(to)));
                break;
            }
            case nav::StrokeKind::Rectangle:
                Rectangle(dc, I(X(p[0].x)), I(Y(p[0].y)), I(X(p[1].x)), I(Y(p[1].y)));
                break;
            case nav::StrokeKind::Dot:
                // A zero-length line drawn with a round-capped pen leaves a dot as wide as the
                // pen.
                Line(dc, X(p[0].x), Y(p[0].y), X(p[0].x), Y(p[0].y));
                break;
        }
    }
}

void RoundedGradient(HDC dc, const RECT& r, COLORREF from, COLORREF to, COLORREF border, int radius) {
    // The region reaches one pixel past the rectangle so the frame lands on the right and bottom
    // edges. The gradient is clipped to the rounded shape, then the same region is framed one
    // pixel wide.
    HRGN region = CreateRoundRectRgn(r.left, r.top, r.right + 1, r.bottom + 1, radius, radius);
    SelectClipRgn(dc, region);
    FillGradient(dc, r, from, to, true);
    SelectClipRgn(dc, nullptr);
    HBRUSH brush = CreateSolidBrush(border);
    FrameRgn(dc, region, brush, 1, 1);
    DeleteObject(brush);
    DeleteObject(region);
}

void DrawNavigation(HDC dc, const NavigationImage& n, const RECT& outer, int dpi) {
    // Scales sizes given for 96 dpi: px(10) is 10 at 96 dpi and 15 at 144 dpi.
    const auto px = [dpi](int v) { return MulDiv(v, dpi, 96); };
    RECT r = outer;
    InflateRect(&r, -1, -1);
    if (n.selected)
        RoundedGradient(dc, r, RGB(255, 196, 92), RGB(232, 128, 20), RGB(176, 92, 8), px(10));
    else
        RoundedGradient(dc, r, RGB(252, 253, 255), RGB(203, 221, 242), RGB(122, 154, 196), px(10));
    const COLORREF ink = n.selected ? RGB(255, 255, 255) : RGB(26, 60, 112);
    const int height = r.bottom - r.top;
    // The glyph's side is 52% of the inner height, capped at 22 pixels at 96 dpi. For example, an
    // inner height of 38 gives 19.76.
    const double glyph = std::min(height * 0.52, 22.0 * dpi / 96);
    DrawGlyph(dc, n.index, r.left + px(9), (r.top + r.bottom) / 2.0 - glyph / 2, glyph, ink);

    // The font height is 30% of the outer height, and at least px(10). A 40-pixel button at 96 dpi
    // gets 12; the negative value passed to CreateFontW asks for character height.
    const int fontHeight = std::max<int>(px(10), (outer.bottom - outer.top) * 3 / 10);
    HFONT font = CreateFontW(-fontHeight, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS, DialogFont::Face());
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ink);
    const PageEntry& page = *NavigationPages()[n.index];
    const std::wstring text = Wide(n.chinese ? page.imageLabelChinese : page.imageLabel);
    // The text runs from px(15) past the glyph to px(4) before the right edge.
    RECT box{r.left + static_cast<int>(glyph) + px(15), r.top, r.right - px(4), r.bottom};
    RECT measured = box;
    // DT_CALCRECT only measures the wrapped text. The box is then moved down by half the spare
    // height to centre the text vertically, and never moved above its top.
    DrawTextW(dc, text.c_str(), -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_LEFT);
    const int textHeight = measured.bottom - measured.top;
    box.top += std::max<int>(0, (box.bottom - box.top - textHeight) / 2);
    DrawTextW(dc, text.c_str(), -1, &box, DT_WORDBREAK | DT_LEFT);
    SelectObject(dc, old);
    DeleteObject(font);
}

// Ten points alternate between the full radius and 0.382 of it, 36 degrees apart. They start
// straight up, at -90 degrees plus the rotation.
void Star(HDC dc, double cx, double cy, double radius, double rotation) {
    POINT points[10];
    for (int k = 0; k < 10; ++k) {
        const double rr = k % 2 ? radius * 0.382 : radius;
        const double a = -kPi / 2 + rotation + k * kPi / 5;
        points[k] = {static_cast<int>(std::lround(cx + rr * std::cos(a))),
                     static_cast<int>(std::lround(cy + rr * std::sin(a)))};
    }
    Tools filled(dc, RGB(255, 222, 0), 1, RGB(255, 222, 0), true);
    Polygon(dc, points, 10);
}

void DrawFlagPicture(HDC dc, bool chinese, const RECT& r) {
    const double w = r.right - r.left, h = r.bottom - r.top;
    if (chinese) {
        HBRUSH red = CreateSolidBrush(RGB(222, 41, 16));
        FillRect(dc, &r, red);
        DeleteObject(red);
        // Positions are in units of one twentieth of the height: the large star sits at (5u, 5u)
        // with radius 3u, and the four small ones have radius u, each with its own rotation.
        const double u = h / 20;
        Star(dc, r.left + 5 * u, r.top + 5 * u, 3 * u, 0);
        Star(dc, r.left + 10 * u, r.top + 2 * u, u, 0.4);
        Star(dc, r.left + 12 * u, r.top + 4 * u, u, 0.9);
        Star(dc, r.left + 12 * u, r.top + 7 * u, u, 0);
        Star(dc, r.left + 10 * u, r.top + 9 * u, u, 0.4);
        return;
    }
    HBRUSH blue = CreateSolidBrush(RGB(1, 33, 105));
    FillRect(dc, &r, blue);
    DeleteObject(blue);
    // The clip keeps the thick pens' round caps inside the flag.
    HRGN clip = CreateRectRgn(r.left, r.top, r.right, r.bottom);
    SelectClipRgn(dc, clip);
    const double cx = r.left + w / 2, cy = r.top + h / 2;
    {
        // Bands are drawn wide to narrow, white under red: first the diagonals, then the upright
        // cross. Pen widths are shares of the height: 20% and 7% for the diagonals, 33% and 20%
        // for the cross.
        Tools white(dc, RGB(255, 255, 255), static_cast<int>(h * 0.2), 0, false);
        Line(dc, r.left, r.top, r.right, r.bottom);
        Line(dc, r.left, r.bottom, r.right, r.top);
    }
    {
        Tools red(dc, RGB(200, 16, 46), std::max(1, static_cast<int>(h * 0.07)), 0, false);
        Line(dc, r.left, r.top, r.right, r.bottom);
        Line(dc, r.left, r.bottom, r.right, r.top);
    }
    {
        Tools white(dc, RGB(255, 255, 255), static_cast<int>(h * 0.33), 0, false);
        Line(dc, cx, r.top, cx, r.bottom);
        Line(dc, r.left, cy, r.right, cy);
    }
    {
        Tools red(dc, RGB(200, 16, 46), static_cast<int>(h * 0.2), 0, false);
        Line(dc, cx, r.top, cx, r.bottom);
        Line(dc, r.left, cy, r.right, cy);
    }
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
}

void DrawFlag(HDC dc, bool chinese, bool active, const RECT& outer, int dpi) {
    RECT r = outer;
    // The flag is inset by 2 pixels at 96 dpi, leaving room inside outer for the active frame's
    // extra rings.
    InflateRect(&r, -MulDiv(2, dpi, 96), -MulDiv(2, dpi, 96));
    DrawFlagPicture(dc, chinese, r);
    HBRUSH frame = CreateSolidBrush(active ? RGB(255, 196, 92) : RGB(90, 110, 140));
    FrameRect(dc, &r, frame);
    if (active) {
        RECT inner = r;
        // An active flag gets rings grown outward one pixel at a time, MulDiv(1, dpi, 96) of them
        // and at least one. At 144 dpi that is 2.
        for (int k = 0; k < std::max(1, MulDiv(1, dpi, 96)); ++k) {
            InflateRect(&inner, 1, 1);
            FrameRect(dc, &inner, frame);
        }
    }
    DeleteObject(frame);
}

void DrawTitleBar(HDC dc, const RECT& r, COLORREF under) {
    // Corners are rounded with an ellipse 4/5 of the bar's height. The left three quarters blend
    // between the first two colours, and the last quarter fades from the second colour to `under`.
    HRGN region = CreateRoundRectRgn(r.left, r.top, r.right + 1, r.bottom + 1, (r.bottom - r.top) * 4 / 5,
                                     (r.bottom - r.top) * 4 / 5);
    SelectClipRgn(dc, region);
    const int width = r.right - r.left;
    RECT first{r.left, r.top, r.left + width * 3 / 4, r.bottom};
    RECT second{first.right, r.top, r.right, r.bottom};
    FillGradient(dc, first, RGB(24, 76, 148), RGB(52, 118, 196), false);
    FillGradient(dc, second, RGB(52, 118, 196), under, false);
    SelectClipRgn(dc, nullptr);
    DeleteObject(region);
}

void DrawNavigationBackground(HDC dc, const RECT& r) {
    FillGradient(dc, r, RGB(33, 78, 140), RGB(58, 110, 178), false);
}

// The program's icon: a logger box with the sun over it.
void DrawApplicationIcon(HDC dc, const RECT& r) {
    const double side = std::min<double>(r.right - r.left, r.bottom - r.top);
    const double x = r.left + (r.right - r.left - side) / 2, y = r.top + (r.bottom - r.top - side) / 2;
    {
        Tools sun(dc, RGB(232, 134, 26), 1, RGB(255, 196, 60), true);
        Circle(dc, x + side * 0.68, y + side * 0.3, side * 0.22);
    }
    RECT box{int(x + side * 0.1), int(y + side * 0.42), int(x + side * 0.9), int(y + side * 0.9)};
    RoundedGradient(dc, box, RGB(63, 127, 207), RGB(31, 79, 143), RGB(16, 42, 76), int(side * 0.12));
    Tools lights(dc, RGB(120, 230, 120), 1, RGB(120, 230, 120), true);
    for (int k = 0; k < 3; ++k) Circle(dc, x + side * (0.28 + k * 0.14), y + side * 0.66, side * 0.04);
}

// `level` is the number of lit bars from the left, and 0 also draws a red cross. At width 24 the
// gap is 1 and each bar is 3.6 wide; bar k is (h - 2)·(k + 1)/5 tall and stands on the bottom
// edge.
void DrawSignalBars(HDC dc, int level, const RECT& r) {
    constexpr int kBars = 5;
    const double w = r.right - r.left, h = r.bottom - r.top;
    const double gap = std::max(1.0, w / 24.0);
    const double barWidth = (w - gap * (kBars + 1)) / kBars;
    for (int k = 0; k < kBars; ++k) {
        const double height = (h - 2) * (k + 1) / kBars;
        const bool lit = k < level;
        Tools bar(dc, lit ? RGB(22, 110, 40) : RGB(150, 158, 170), 1, lit ? RGB(52, 170, 72) : RGB(222, 226, 232),
                  true);
        const int left = r.left + static_cast<int>(gap + k * (barWidth + gap));
        Rectangle(dc, left, r.bottom - 1 - static_cast<int>(height), left + std::max(1, static_cast<int>(barWidth)),
                  r.bottom);
    }
    if (level == 0) {
        Tools cross(dc, RGB(200, 30, 30), std::max(2, static_cast<int>(h / 8)), 0, false);
        const double s = std::min(w, h) * 0.45;
        Line(dc, r.left + 2, r.top + 2, r.left + 2 + s, r.top + 2 + s);
        Line(dc, r.left + 2 + s, r.top + 2, r.left + 2, r.top + 2 + s);
    }
}

}  // namespace

void FillGradient(HDC dc, const RECT& r, COLORREF from, COLORREF to, bool down) {
    // Fills one one-pixel line per row when `down` is true, otherwise one per column. The last
    // line gets exactly `to`.
    const int length = down ? r.bottom - r.top : r.right - r.left;
    for (int i = 0; i < length; ++i) {
        // For example, length 3 uses steps 0/2, 1/2 and 2/2, while length 1 paints only `from`.
        HBRUSH brush = CreateSolidBrush(Mix(from, to, i, std::max(1, length - 1)));
        const RECT line =
            down ? RECT{r.left, r.top + i, r.right, r.top + i + 1} : RECT{r.left + i, r.top, r.left + i + 1, r.bottom};
        FillRect(dc, &line, brush);
        DeleteObject(brush);
    }
}

bool DrawImage(HDC dc, int imageId, const RECT& r, COLORREF under, int dpi) {
    // An empty or inverted rectangle draws nothing and returns false.
    if (r.right <= r.left || r.bottom <= r.top) return false;
    // SaveDC and RestoreDC undo the clip regions, selected objects, background mode and text
    // colour the painters change.
    const int saved = SaveDC(dc);
    bool drawn = true;
    if (const NavigationImage n = FindNavigationImage(imageId); n.index >= 0) {
        DrawNavigation(dc, n, r, dpi);
    } else if (imageId >= CGPRSDialog::kSignalIconFirst &&
               imageId < CGPRSDialog::kSignalIconFirst + CGPRSDialog::kSignalIconLevels) {
        DrawSignalBars(dc, imageId - CGPRSDialog::kSignalIconFirst, r);
    } else {
        switch (imageId) {
            case mainwin::kChineseFlagActive:
                DrawFlag(dc, true, true, r, dpi);
                break;
            case mainwin::kChineseFlagInactive:
                DrawFlag(dc, true, false, r, dpi);
                break;
            case mainwin::kEnglishFlagActive:
                DrawFlag(dc, false, true, r, dpi);
                break;
            case mainwin::kEnglishFlagInactive:
                DrawFlag(dc, false, false, r, dpi);
                break;
            case mainwin::kNavigationBackground:
                DrawNavigationBackground(dc, r);
                break;
            case mainwin::kTitleBar:
                // CLR_INVALID means no background colour was given, so the title bar fades into
                // the skin's window colour.
                DrawTitleBar(dc, r, under == CLR_INVALID ? Skin().window : under);
                break;
            // This is the id MakeApplicationIcon draws with.
            case 128:
                DrawApplicationIcon(dc, r);
                break;
            default:
                drawn = false;
                break;
        }
    }
    RestoreDC(dc, saved);
    return drawn;
}

bool DrawImageGreyed(HDC dc, int imageId, const RECT& r, int dpi) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    // The negative height makes the DIB top-down, so pixel i sits in row i / w and column i % w,
    // counted from the top left.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // Copying what already lies under r into the bitmap lets the image's undrawn parts keep that
    // background.
    BitBlt(memory, 0, 0, w, h, dc, r.left, r.top, SRCCOPY);
    const RECT local{0, 0, w, h};
    const bool drawn = DrawImage(memory, imageId, local, CLR_INVALID, dpi);
    // GDI may batch its drawing; flushing makes sure the pixels are in `bits` before they are
    // read.
    GdiFlush();
    auto* pixel = static_cast<uint32_t*>(bits);
    for (int i = 0; i < w * h; ++i) {
        const uint32_t p = pixel[i];
        // Takes a weighted grey of red 11, green 16 and blue 5 out of 32, then averages it with
        // white. Every result lies in 127..255: black becomes 127 and white stays 255.
        const int grey = ((((p >> 16) & 0xFF) * 11 + ((p >> 8) & 0xFF) * 16 + (p & 0xFF) * 5) / 32 + 255) / 2;
        pixel[i] = (p & 0xFF000000u) | (static_cast<uint32_t>(grey) * 0x010101u);
    }
    // For an unknown id, nothing is copied back to dc.
    if (drawn) BitBlt(dc, r.left, r.top, w, h, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return drawn;
}

HICON MakeApplicationIcon(int side) {
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP color = CreateCompatibleBitmap(screen, side, side);
    HBITMAP mask = CreateBitmap(side, side, 1, 1, nullptr);
    // The mask: white (transparent) everywhere the drawing leaves untouched.
    constexpr COLORREF kKey = RGB(255, 0, 255);
    HGDIOBJ old = SelectObject(memory, color);
    HBRUSH key = CreateSolidBrush(kKey);
    const RECT all{0, 0, side, side};
    // Every pixel starts as the key colour, and any pixel still keyed after drawing counts as
    // transparent.
    FillRect(memory, &all, key);
    DeleteObject(key);
    DrawImage(memory, 128, all);
    HDC maskDc = CreateCompatibleDC(screen);
    HGDIOBJ oldMask = SelectObject(maskDc, mask);
    // In the mask, white keeps the screen and black shows the colour bitmap. Transparent colour
    // pixels are set to black so they add nothing where the mask is white.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const bool transparent = GetPixel(memory, x, y) == kKey;
            SetPixel(maskDc, x, y, transparent ? RGB(255, 255, 255) : RGB(0, 0, 0));
            if (transparent) SetPixel(memory, x, y, RGB(0, 0, 0));
        }
    SelectObject(maskDc, oldMask);
    SelectObject(memory, old);
    DeleteDC(maskDc);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    // TRUE makes an icon rather than a cursor, so the zero hot-spot values are ignored.
    ICONINFO info{TRUE, 0, 0, mask, color};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(color);
    DeleteObject(mask);
    return icon;
}

}  // namespace kelvora::win
