/*
 * Describes each navigation button's picture as strokes in unit-square coordinates, chosen by the
 * button's place in the page table, plus the pen width for a glyph of a given pixel size. A drawer
 * scales points, radii and arc boxes by the side and renders each stroke by its kind.
 */
#include "pages/main/NavigationGlyph.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvora::nav {

namespace {

GlyphStroke Line(double x1, double y1, double x2, double y2) { return {StrokeKind::Polyline, {{x1, y1}, {x2, y2}}}; }

}  // namespace

// One eleventh of the side, but never below 1.5 pixels: a side of 33 gives 3, and a side of 11 or
// less gives 1.5.
double GlyphPenWidth(double side) { return std::max(1.5, side / 11); }

std::vector<GlyphStroke> NavigationGlyph(int navigationIndex) {
    std::vector<GlyphStroke> g;
    switch (navigationIndex) {
        case 0:  // LAN: three linked nodes
            // Edges join the top node to the bottom ones, and the discs drawn next sit on the line
            // ends.
            g.push_back(Line(0.5, 0.2, 0.2, 0.8));
            g.push_back(Line(0.5, 0.2, 0.8, 0.8));
            for (GlyphPoint p : {GlyphPoint{0.5, 0.2}, GlyphPoint{0.2, 0.8}, GlyphPoint{0.8, 0.8}})
                g.push_back({StrokeKind::FilledCircle, {p}, 0.12});
            break;
        case 1:  // GPRS: mast with waves
            g.push_back(Line(0.5, 0.35, 0.5, 0.95));
            // Both arc boxes are centred on the mast top (0.5, 0.35), so the waves are concentric;
            // this one runs from 30° to 150°.
            g.push_back({StrokeKind::Arc, {{0.3, 0.15}, {0.7, 0.55}}, 0, 30, 120});
            g.push_back({StrokeKind::Arc, {{0.15, 0.0}, {0.85, 0.7}}, 0, 40, 100});
            break;
        case 2:  // power: lightning
            g.push_back({StrokeKind::FilledPolygon,
                         {{0.6, 0.05}, {0.25, 0.55}, {0.5, 0.55}, {0.4, 0.95}, {0.78, 0.42}, {0.52, 0.42}}});
            break;
        case 3:  // environment: sun
            g.push_back({StrokeKind::Circle, {{0.5, 0.5}}, 0.2});
            for (int k = 0; k < 8; ++k) {
                // Rays are 45° apart and run from radius 0.32 to 0.45, clear of the 0.2 disc: k =
                // 0 gives (0.82, 0.5) to (0.95, 0.5).
                const double a = k * std::numbers::pi / 4;
                g.push_back(Line(0.5 + std::cos(a) * 0.32, 0.5 + std::sin(a) * 0.32, 0.5 + std::cos(a) * 0.45,
                                 0.5 + std::sin(a) * 0.45));
            }
            break;
        case 4:  // protocol: document
            g.push_back({StrokeKind::Rectangle, {{0.22, 0.08}, {0.78, 0.92}}});
            for (double y : {0.3, 0.5, 0.7}) g.push_back(Line(0.34, y, 0.66, y));
            break;
        case 5:  // addresses: numbered list
            for (double y : {0.22, 0.5, 0.78}) {
                g.push_back({StrokeKind::Dot, {{0.18, y}}});
                g.push_back(Line(0.35, y, 0.88, y));
            }
            break;
        case 6:  // remote control: target
            g.push_back({StrokeKind::Circle, {{0.5, 0.5}}, 0.4});
            g.push_back({StrokeKind::Circle, {{0.5, 0.5}}, 0.18});
            g.push_back(Line(0.5, 0, 0.5, 0.25));
            g.push_back(Line(0.75, 0.5, 1, 0.5));
            break;
        case 7:  // meter: gauge
            // The upper half of an ellipse centred at (0.5, 0.57), which is where the baseline
            // runs and the needle starts.
            g.push_back({StrokeKind::Arc, {{0.08, 0.15}, {0.92, 0.99}}, 0, 0, 180});
            g.push_back(Line(0.08, 0.57, 0.92, 0.57));
            g.push_back(Line(0.5, 0.57, 0.72, 0.3));
            break;
        case 9:  // monitor: a trace over axes
            g.push_back({StrokeKind::Polyline, {{0.1, 0.1}, {0.1, 0.9}, {0.95, 0.9}}});
            g.push_back({StrokeKind::Polyline, {{0.2, 0.65}, {0.4, 0.35}, {0.6, 0.6}, {0.85, 0.2}}});
            break;
        // Index 8, which is Modbus in the catalogue's navigation order, has no case and lands
        // here, as does any index outside 0 to 9.
        default:  // Modbus: exchange arrows
            g.push_back(Line(0.1, 0.32, 0.85, 0.32));
            g.push_back(Line(0.65, 0.15, 0.85, 0.32));
            g.push_back(Line(0.15, 0.68, 0.9, 0.68));
            g.push_back(Line(0.35, 0.85, 0.15, 0.68));
            break;
    }
    return g;
}

}  // namespace kelvora::nav
