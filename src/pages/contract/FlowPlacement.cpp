/*
 * Lays out a flow of controls without a toolkit. Place splits the columns into bands and measures
 * each band at narrower and narrower label caps until it fits the room. It then places every
 * visible group column by column, giving each column a share of the leftover width, and puts the
 * button row at the bottom right. MeasureGroup works out a group's column widths, row heights and
 * size, and PlaceGroup positions the frame, title and rows from that measurement. Both must
 * therefore see the same label cap and the same visibility answers from Measure between the two
 * passes.
 */
#include "pages/contract/FlowPlacement.h"

#include <algorithm>

namespace kelvora::flow {

namespace {

// The measurement of one group that PlaceGroup reuses. rowHeights has one entry per row of the
// group, 0 for a row with nothing visible, so it is indexed in step with g.rows; top is the offset
// from the frame's top to its first content.
struct GroupMeasure {
    std::vector<int> columns;  // widths of the grid's columns
    std::vector<int> rowHeights;
    int width = 0, height = 0, top = 0;
};

// A label alone on its row: a note that wraps across the whole group.
bool IsNote(const Measure& m, const std::vector<size_t>& row) {
    // Looks at the kind only; a hidden note is still a note, it just adds no width or height.
    return row.size() == 1 && m.Kind(row[0]) == ControlKind::Label;
}

// A row of check boxes or radio buttons only: its boxes side by side at
// their own widths, outside the grid's columns, so a wide box does not widen
// the column of the labels and edits below it.
bool IsBoxRow(const Measure& m, const std::vector<size_t>& row) {
    // A single box is not a box row; it falls to the lone-control case and spans the group at its
    // own width.
    if (row.size() < 2) return false;
    for (size_t c : row) {
        const ControlKind kind = m.Kind(c);
        if (kind != ControlKind::Check && kind != ControlKind::ThreeState && kind != ControlKind::Radio) return false;
    }
    return true;
}

GroupMeasure MeasureGroup(const Measure& measure, const Group& g, int labelCap) {
    const int gridH = measure.Scale(kGridH), gridV = measure.Scale(kGridV), side = measure.Scale(kGroupSide);
    GroupMeasure m;
    // With a title the content starts 3 px down, without one 6 px; a frame with a caption adds a
    // line. For example, a title and a caption with LineHeight 13 at 96 DPI give top = 3 + 13 =
    // 16.
    m.top = measure.Scale(g.title ? 3 : 6) + (measure.HasCaption(g.frame) ? measure.LineHeight() : 0);
    int inner = 0;
    int height = m.top;
    if (g.title && measure.Visible(*g.title)) {
        const Size t = measure.Preferred(*g.title, 0);
        inner = std::max(inner, t.width);
        height += t.height + measure.Scale(4);
    }
    int spanning = 0;
    for (const auto& row : g.rows) {
        // A box row widens only the spanning width: its visible boxes summed with gridH between
        // them, e.g. boxes 40 and 60 wide with gridH 5 give 105.
        if (IsBoxRow(measure, row)) {
            int width = 0;
            for (size_t c : row)
                if (measure.Visible(c)) width += (width ? gridH : 0) + measure.Preferred(c, labelCap).width;
            spanning = std::max(spanning, width);
            continue;
        }
        for (size_t k = 0; k < row.size(); ++k) {
            if (!measure.Visible(row[k])) continue;
            const Size s = measure.Preferred(row[k], labelCap);
            if (IsNote(measure, row)) {
                // A note asks for at most kNoteWidth; wider text is wrapped into the final inner
                // width when row heights are worked out below.
                spanning = std::max(spanning, std::min(s.width, measure.Scale(kNoteWidth)));
            } else if (row.size() == 1) {
                spanning = std::max(spanning, s.width);
            } else {
                // Column k grows to the widest visible k-th cell of any multi-cell grid row; rows
                // with more cells add columns.
                if (m.columns.size() <= k) m.columns.resize(k + 1, 0);
                m.columns[k] = std::max(m.columns[k], s.width);
            }
        }
    }
    int grid = 0;
    // E.g. columns 50 and 80 with gridH 5 give a grid 135 wide.
    for (size_t k = 0; k < m.columns.size(); ++k) grid += m.columns[k] + (k ? gridH : 0);
    inner = std::max({inner, grid, spanning});
    int rows = 0;
    for (const auto& row : g.rows) {
        int rowHeight = 0;
        for (size_t cell : row) {
            if (!measure.Visible(cell)) continue;
            // Notes are measured only now, once inner is final: wrapped into inner - 2 and never
            // shorter than one line.
            const int h = IsNote(measure, row) ? std::max(measure.LineHeight(), measure.WrappedHeight(cell, inner - 2))
                                               : measure.Preferred(cell, labelCap).height;
            rowHeight = std::max(rowHeight, h);
        }
        m.rowHeights.push_back(rowHeight);
        // A row with nothing visible adds neither height nor a gridV gap.
        if (rowHeight > 0) rows += (rows ? gridV : 0) + rowHeight;
    }
    m.width = inner + 2 * side;
    m.height = height + rows + measure.Scale(kGroupBottom);
    return m;
}

void PlaceGroup(Measure& measure, const Group& g, const GroupMeasure& m, int x, int y, int width, int labelCap) {
    const int gridH = measure.Scale(kGridH), side = measure.Scale(kGroupSide);
    // The frame takes the width it is given, which is more than m.width when its column received a
    // share of the leftover room.
    measure.Place(g.frame, Rect{x, y, width, m.height});
    int top = y + m.top;
    const int left = x + side, inner = width - 2 * side;
    if (g.title && measure.Visible(*g.title)) {
        const Size t = measure.Preferred(*g.title, 0);
        measure.Place(*g.title, Rect{left, top, inner, t.height});
        top += t.height + measure.Scale(4);
    }
    bool first = true;
    for (size_t r = 0; r < g.rows.size(); ++r) {
        const int height = m.rowHeights[r];
        // Skips the same empty rows the measurement left out of the height, and `first` keeps the
        // gridV gap only between rows that show.
        if (height == 0) continue;
        if (!first) top += measure.Scale(kGridV);
        first = false;
        const auto& row = g.rows[r];
        int cellX = left;
        for (size_t k = 0; k < row.size(); ++k) {
            const size_t c = row[k];
            const ControlKind kind = measure.Kind(c);
            const Size s = measure.Preferred(c, labelCap);
            // A lone label fills the inner width, a lone other control keeps its own width, and a
            // cell of a grid row takes its column's width.
            const int w = row.size() == 1 ? (kind == ControlKind::Label ? inner : s.width) : m.columns[k];
            // Lists and labels stretch to the row's height; other controls keep their height and
            // are centred in the row.
            const int h = kind == ControlKind::List || kind == ControlKind::Label ? height : s.height;
            // A box row ignores the grid: each visible box sits at its own width after the one
            // before, and hidden boxes take no room.
            if (IsBoxRow(measure, row)) {
                if (!measure.Visible(c)) continue;
                measure.Place(c, Rect{cellX, top + (height - h) / 2, s.width, h});
                cellX += s.width + gridH;
                continue;
            }
            if (measure.Visible(c)) measure.Place(c, Rect{cellX, top + (height - h) / 2, w, h});
            // A hidden grid cell still advances x by its column, so later cells stay in their
            // columns.
            if (row.size() > 1) cellX += m.columns[k] + gridH;
        }
        top += height;
    }
}

}  // namespace

Size Place(const Flow& flow, Measure& measure, int availableWidth) {
    const int margin = measure.Scale(kMargin), bandSpacing = measure.Scale(kBandSpacing);
    const int columnSpacing = measure.Scale(kColumnSpacing), groupSpacing = measure.Scale(kGroupSpacing);
    // Bands of columns: a wide column takes a band of its own.
    std::vector<std::vector<const Column*>> bands;
    for (size_t i = 0; i < flow.columns.size(); ++i) {
        const Column& column = flow.columns[i];
        // A new band starts at the first column, at a wide column and right after one: narrow,
        // narrow, wide, narrow give bands {0,1}, {2}, {3}.
        if (bands.empty() || column.wide || (i > 0 && flow.columns[i - 1].wide)) bands.emplace_back();
        bands.back().push_back(&column);
    }
    struct ColumnMeasure {
        std::vector<GroupMeasure> groups;
        int width = 0, height = 0;
    };
    struct BandMeasure {
        std::vector<ColumnMeasure> columns;
        int width = 0, labelCap = 0;
    };
    // Long labels wrap, a step narrower each time, until their band fits the
    // room it has (or cannot be narrowed further); each band on its own, so
    // a wide band below does not wrap the labels of the columns above it.
    const int room = availableWidth - 2 * margin;
    std::vector<BandMeasure> measures;
    int widest = 0;
    for (const auto& band : bands) {
        BandMeasure bm;
        // Cap 0 (no wrapping) comes first. When no cap fits, the last and narrowest measurement is
        // kept, so the band may still be wider than the room.
        for (int step : kLabelCaps) {
            const int cap = measure.Scale(step);
            bm = BandMeasure{{}, 0, cap};
            for (const Column* column : band) {
                ColumnMeasure cm;
                for (const Group& g : column->groups) {
                    GroupMeasure m = MeasureGroup(measure, g, cap);
                    // A hidden group's measure is still stored so the indices match column->groups
                    // when placing; it adds no width or height.
                    if (measure.Visible(g.frame)) {
                        cm.width = std::max(cm.width, m.width);
                        cm.height += (cm.height ? groupSpacing : 0) + m.height;
                    }
                    cm.groups.push_back(std::move(m));
                }
                bm.width += (bm.columns.empty() ? 0 : columnSpacing) + cm.width;
                bm.columns.push_back(std::move(cm));
            }
            // An available width of 0 or less stops at the first, uncapped, measurement.
            if (availableWidth <= 0 || bm.width <= room) break;
        }
        widest = std::max(widest, bm.width);
        measures.push_back(std::move(bm));
    }
    int buttonsWidth = 0, buttonsHeight = 0;
    for (size_t c : flow.buttonRow) {
        if (!measure.Visible(c)) continue;
        const Size s = measure.Preferred(c, 0);
        buttonsWidth += (buttonsWidth ? columnSpacing : 0) + s.width;
        buttonsHeight = std::max(buttonsHeight, s.height);
    }
    widest = std::max(widest, buttonsWidth);
    // The page is never narrower than the room, and is wider when a band or the button row could
    // not be made to fit.
    const int width = std::max(widest, room);

    int y = margin;
    for (size_t b = 0; b < bands.size(); ++b) {
        auto& columns = measures[b].columns;
        const int labelCap = measures[b].labelCap;
        int natural = 0;
        for (const auto& cm : columns) natural += cm.width;
        natural += columnSpacing * static_cast<int>(columns.empty() ? 0 : columns.size() - 1);
        // The columns share the room left over.
        const int extra = std::max(0, width - natural);
        int x = margin, bandHeight = 0;
        for (size_t k = 0; k < columns.size(); ++k) {
            const int count = static_cast<int>(columns.size());
            // The leftover is split evenly and the remainder goes to the last column: 10 spare
            // pixels over three columns give 3, 3 and 4. An empty band never enters this loop, so
            // count is never 0 here.
            const int share = extra / count + (k + 1 == columns.size() ? extra % count : 0);
            const int columnWidth = columns[k].width + share;
            int gy = y;
            const Column& column = *bands[b][k];
            for (size_t g = 0; g < column.groups.size(); ++g) {
                if (!measure.Visible(column.groups[g].frame)) continue;
                PlaceGroup(measure, column.groups[g], columns[k].groups[g], x, gy, columnWidth, labelCap);
                gy += columns[k].groups[g].height + groupSpacing;
            }
            // The band's height comes from the measured column heights, which count groupSpacing
            // only between visible groups.
            bandHeight = std::max(bandHeight, columns[k].height);
            x += columnWidth + columnSpacing;
        }
        y += bandHeight + bandSpacing;
    }
    if (buttonsWidth > 0) {
        // Right-aligned: the last button ends at margin + width.
        int x = margin + width - buttonsWidth;
        for (size_t c : flow.buttonRow) {
            if (!measure.Visible(c)) continue;
            const Size s = measure.Preferred(c, 0);
            measure.Place(c, Rect{x, y, s.width, s.height});
            x += s.width + columnSpacing;
        }
        y += buttonsHeight + bandSpacing;
    }
    // Every band and the button row added a trailing bandSpacing; the last one is taken back and
    // the bottom margin added.
    return Size{width + 2 * margin, y - bandSpacing + margin};
}

}  // namespace kelvora::flow
