#pragma once
#include <cstddef>
#include <optional>
#include <vector>

#include "pages/contract/PageLayout.h"

// Where a flow layout's controls go, worked out without a toolkit: bands of
// columns of groups, each group a grid of rows, long labels wrapped a step
// narrower at a time until the page fits the room it has. A window measures
// its controls and moves them; the rules are here, once.
namespace kelvora::flow {

struct Size {
    int width = 0, height = 0;
    bool operator==(const Size&) const = default;
};
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

// A flow layout as the window made it: controls by their index in the window's list.
struct Group {
    size_t frame = 0;
    std::optional<size_t> title;
    std::vector<std::vector<size_t>> rows;
};
struct Column {
    std::vector<Group> groups;
    bool wide = false;  // a band of its own
};
struct Flow {
    std::vector<Column> columns;
    std::vector<size_t> buttonRow;
};

// What the placement asks of the window about its controls, and how it
// hands back where they go.
class Measure {
public:
    virtual ~Measure() = default;
    virtual ControlKind Kind(size_t control) const = 0;
    virtual bool Visible(size_t control) const = 0;
    // The size a control asks for; a label wider than `labelCap` (0: none)
    // asks for that width (or its longest word, which cannot break) and the
    // height of its text wrapped into it.
    virtual Size Preferred(size_t control, int labelCap) const = 0;
    // The height of a label's text broken into lines `width` wide.
    virtual int WrappedHeight(size_t control, int width) const = 0;
    // True when the frame shows a caption on its border.
    virtual bool HasCaption(size_t frame) const = 0;
    virtual int LineHeight() const = 0;
    // The flow's spacings below are pixels at 96 DPI; a window on a display
    // of more scales them here.
    virtual int Scale(int px) const { return px; }
    // Puts a control at `r` (its parent's client coordinates).
    virtual void Place(size_t control, const Rect& r) = 0;
};

// Spacing of the flow, in pixels at 96 DPI (Measure::Scale).
inline constexpr int kMargin = 4, kBandSpacing = 5, kColumnSpacing = 6, kGroupSpacing = 5;
inline constexpr int kGroupSide = 5, kGroupBottom = 5, kGridH = 5, kGridV = 3;
// What a note (a label alone on its row) asks of its group's width at most.
inline constexpr int kNoteWidth = 160;
// The label widths tried in turn until the page fits.
inline constexpr int kLabelCaps[] = {0, 220, 180, 150, 120, 100, 80, 60};

// Places the flow for a root `availableWidth` wide (0: as narrow as it
// fits): hidden controls take no room, columns share what is left over, the
// button row ends at the right. Returns the size the controls take.
Size Place(const Flow& flow, Measure& measure, int availableWidth);

}  // namespace kelvora::flow
