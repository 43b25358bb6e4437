#pragma once
#include <vector>

namespace kelvora::nav {

// The small line drawing on each navigation button, described once for both
// windows: coordinates are fractions of the glyph's square side, y down.
struct GlyphPoint {
    double x, y;
};

enum class StrokeKind {
    Polyline,       // points joined in order
    FilledPolygon,  // points closed and filled with the ink
    Circle,         // centre points[0], radius
    FilledCircle,
    Arc,  // the ellipse in the box points[0]..points[1], from startDeg over spanDeg (counter-clockwise, 0 at 3 o'clock)
    Rectangle,  // corners points[0] and points[1]
    Dot,        // one pen-sized point at points[0]
};

struct GlyphStroke {
    StrokeKind kind;
    std::vector<GlyphPoint> points;
    double radius = 0;
    double startDeg = 0, spanDeg = 0;
};

// The glyph of the page at `navigationIndex` of the page table (LAN, GPRS,
// power, environment, protocol, addresses, remote control, meter, Modbus,
// monitor); Modbus's arrows for any other index.
std::vector<GlyphStroke> NavigationGlyph(int navigationIndex);

// The pen of a glyph of side `side` pixels.
double GlyphPenWidth(double side);

}  // namespace kelvora::nav
