// The flow placement of the native window's pages, with controls of known
// sizes: bands and columns, the room shared out, hidden controls, labels
// wrapped until the page fits, notes across their group, the button row.
#include <gtest/gtest.h>

#include <map>

#include "pages/contract/FlowPlacement.h"

namespace kelvora::flow {
namespace {

constexpr int kLine = 13;

struct FakeControl {
    ControlKind kind = ControlKind::Label;
    int width = 0, height = kLine;
    bool visible = true;
    bool caption = false;
};

// Labels wrap at whole lines: `width` of text in lines no wider than asked.
class FakeMeasure : public Measure {
public:
    std::vector<FakeControl> controls;
    std::map<size_t, Rect> placed;

    size_t Add(FakeControl c) {
        controls.push_back(c);
        return controls.size() - 1;
    }
    ControlKind Kind(size_t c) const override { return controls[c].kind; }
    bool Visible(size_t c) const override { return controls[c].visible; }
    Size Preferred(size_t c, int labelCap) const override {
        const FakeControl& f = controls[c];
        if (f.kind == ControlKind::Label && labelCap > 0 && f.width > labelCap)
            return {labelCap, WrappedHeight(c, labelCap)};
        return {f.width, f.height};
    }
    int WrappedHeight(size_t c, int width) const override {
        const int lines = (controls[c].width + width - 1) / std::max(1, width);
        return std::max(1, lines) * kLine;
    }
    bool HasCaption(size_t frame) const override { return controls[frame].caption; }
    int LineHeight() const override { return kLine; }
    void Place(size_t c, const Rect& r) override { placed[c] = r; }
};

FakeControl Frame() { return {ControlKind::GroupBox, 0, 0}; }
FakeControl Label(int width) { return {ControlKind::Label, width, kLine}; }
FakeControl Edit(int width = 60) { return {ControlKind::Edit, width, kLine + 6}; }
FakeControl Button(int width = 56) { return {ControlKind::Button, width, kLine + 9}; }

// One group: a label and an edit per row.
Group LabelledEdits(FakeMeasure& m, std::initializer_list<int> labelWidths) {
    Group g;
    g.frame = m.Add(Frame());
    for (int w : labelWidths) g.rows.push_back({m.Add(Label(w)), m.Add(Edit())});
    return g;
}

bool Inside(const Rect& inner, const Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

TEST(FlowPlacement, ColumnsShareTheRoomAndAWideColumnTakesABandBelow) {
    FakeMeasure m;
    Flow flow;
    flow.columns.push_back({{LabelledEdits(m, {40, 50})}, false});
    flow.columns.push_back({{LabelledEdits(m, {30})}, false});
    flow.columns.push_back({{LabelledEdits(m, {20})}, true});
    flow.buttonRow = {m.Add(Button()), m.Add(Button(70))};
    const Size size = Place(flow, m, 400);

    const Rect left = m.placed.at(flow.columns[0].groups[0].frame);
    const Rect right = m.placed.at(flow.columns[1].groups[0].frame);
    const Rect wide = m.placed.at(flow.columns[2].groups[0].frame);
    // Side by side, filling the room between the margins.
    EXPECT_EQ(left.x, kMargin);
    EXPECT_EQ(left.y, right.y);
    EXPECT_EQ(right.x, left.x + left.width + kColumnSpacing);
    EXPECT_EQ(right.x + right.width, 400 - kMargin);
    // The wide column below both, across the whole width.
    EXPECT_EQ(wide.y, std::max(left.y + left.height, right.y + right.height) + kBandSpacing);
    EXPECT_EQ(wide.width, 400 - 2 * kMargin);
    // Every control inside its group, each row's label before its edit.
    for (const Column& column : flow.columns)
        for (const Group& g : column.groups)
            for (const auto& row : g.rows) {
                for (size_t c : row) EXPECT_TRUE(Inside(m.placed.at(c), m.placed.at(g.frame))) << c;
                EXPECT_LT(m.placed.at(row[0]).x + m.placed.at(row[0]).width, m.placed.at(row[1]).x + 1);
            }
    // The buttons end at the right, below everything, in their order.
    const Rect ok = m.placed.at(flow.buttonRow[0]), cancel = m.placed.at(flow.buttonRow[1]);
    EXPECT_EQ(cancel.x + cancel.width, 400 - kMargin);
    EXPECT_EQ(ok.x + ok.width + kColumnSpacing, cancel.x);
    EXPECT_GT(ok.y, wide.y + wide.height);
    EXPECT_EQ(size, (Size{400, ok.y + ok.height + kMargin}));
}

TEST(FlowPlacement, HiddenControlsAndGroupsTakeNoRoom) {
    FakeMeasure shown, hidden;
    Flow a, b;
    for (auto* pair : {&a, &b}) {
        FakeMeasure& m = pair == &a ? shown : hidden;
        pair->columns.push_back({{LabelledEdits(m, {40, 40}), LabelledEdits(m, {40})}, false});
    }
    const Size full = Place(a, shown, 0);
    // The second row of the first group, then the whole second group, hidden.
    for (size_t c : b.columns[0].groups[0].rows[1]) hidden.controls[c].visible = false;
    hidden.controls[b.columns[0].groups[1].frame].visible = false;
    const Size less = Place(b, hidden, 0);
    EXPECT_LT(less.height, full.height);
    for (size_t c : b.columns[0].groups[0].rows[1]) EXPECT_FALSE(hidden.placed.count(c)) << c;
    EXPECT_FALSE(hidden.placed.count(b.columns[0].groups[1].frame));
    // What remains ends where the first group now ends.
    const Rect first = hidden.placed.at(b.columns[0].groups[0].frame);
    EXPECT_EQ(less.height, first.y + first.height + kMargin);
}

TEST(FlowPlacement, LongLabelsWrapUntilThePageFits) {
    struct Case {
        int available;
        bool wraps;
    };
    for (const Case c : {Case{0, false}, Case{1000, false}, Case{300, true}}) {
        FakeMeasure m;
        Flow flow;
        flow.columns.push_back({{LabelledEdits(m, {260})}, false});
        flow.columns.push_back({{LabelledEdits(m, {100})}, false});
        const Size size = Place(flow, m, c.available);
        const size_t label = flow.columns[0].groups[0].rows[0][0];
        const Rect r = m.placed.at(label);
        SCOPED_TRACE(c.available);
        if (c.wraps) {
            EXPECT_LE(size.width, c.available);
            EXPECT_LT(r.width, 260);
            EXPECT_GE(r.height, 2 * kLine);
            EXPECT_GE(r.height, m.WrappedHeight(label, r.width)) << "the wrapped text is cut";
        } else {
            EXPECT_GE(r.width, 260);
            EXPECT_EQ(r.height, kLine + 6);  // the row's height, set by its edit
        }
    }
}

// A wide band below that must wrap its labels leaves the labels of the
// columns above it whole.
TEST(FlowPlacement, EachBandWrapsItsOwnLabels) {
    FakeMeasure m;
    Flow flow;
    flow.columns.push_back({{LabelledEdits(m, {100})}, false});
    flow.columns.push_back({{LabelledEdits(m, {400})}, true});
    const Size size = Place(flow, m, 300);
    const Rect above = m.placed.at(flow.columns[0].groups[0].rows[0][0]);
    const Rect below = m.placed.at(flow.columns[1].groups[0].rows[0][0]);
    EXPECT_GE(above.width, 100);
    EXPECT_EQ(above.height, kLine + 6);
    EXPECT_LT(below.width, 400);
    EXPECT_GE(below.height, 2 * kLine);
    EXPECT_LE(size.width, 300);
}

// Two wide check boxes side by side do not widen the label column below them.
TEST(FlowPlacement, ARowOfBoxesStaysOutOfTheGrid) {
    FakeMeasure m;
    Flow flow;
    Group g = LabelledEdits(m, {40});
    const size_t first = m.Add({ControlKind::Check, 120, kLine + 3});
    const size_t second = m.Add({ControlKind::ThreeState, 130, kLine + 3});
    g.rows.insert(g.rows.begin(), {first, second});
    flow.columns.push_back({{g}, false});
    Place(flow, m, 0);
    const Rect a = m.placed.at(first), b = m.placed.at(second);
    EXPECT_EQ(a.width, 120);
    EXPECT_EQ(b.x, a.x + 120 + kGridH);
    EXPECT_EQ(b.width, 130);
    // The edit follows its own label, not the first box's width.
    const Rect label = m.placed.at(g.rows[1][0]), edit = m.placed.at(g.rows[1][1]);
    EXPECT_EQ(edit.x, label.x + 40 + kGridH);
    EXPECT_EQ(m.placed.at(g.frame).width, 120 + kGridH + 130 + 2 * kGroupSide);
}

TEST(FlowPlacement, ANoteSpansItsGroupAndIsTallEnoughForItsLines) {
    FakeMeasure m;
    Flow flow;
    Group g = LabelledEdits(m, {50, 50});
    const size_t note = m.Add(Label(500));
    g.rows.push_back({note});
    const size_t titleFrame = g.frame;
    m.controls[titleFrame].caption = true;
    flow.columns.push_back({{g}, false});
    Place(flow, m, 0);
    const Rect frame = m.placed.at(titleFrame), r = m.placed.at(note);
    EXPECT_EQ(r.x, frame.x + kGroupSide);
    EXPECT_EQ(r.width, frame.width - 2 * kGroupSide);
    EXPECT_LE(frame.width, std::max(kNoteWidth, 50 + kGridH + 60) + 2 * kGroupSide);
    EXPECT_GE(r.height, m.WrappedHeight(note, r.width - 2));
    // A captioned frame leaves a line for its caption above the first row.
    EXPECT_GE(m.placed.at(g.rows[0][0]).y, frame.y + kLine);
    EXPECT_TRUE(Inside(r, frame));
}

// On a display of more DPI the window scales the spacings: margins, gaps
// between columns and bands, a group's sides; the same layout at scale 1
// and 2 (the controls twice the size too) is the same picture twice as large.
TEST(FlowPlacement, ScaledSpacingsMakeTheSamePictureLarger) {
    struct Scaled : FakeMeasure {
        int factor = 1;
        int Scale(int px) const override { return px * factor; }
    };
    struct Run {
        Size size;
        std::map<size_t, Rect> placed;
    };
    auto run = [](int factor, int available) {
        Scaled m;
        m.factor = factor;
        Flow flow;
        auto group = [&](std::initializer_list<int> widths) {
            Group g;
            g.frame = m.Add(Frame());
            for (int w : widths)
                g.rows.push_back({m.Add({ControlKind::Label, w * factor, kLine * factor}),
                                  m.Add({ControlKind::Edit, 60 * factor, (kLine + 6) * factor})});
            return g;
        };
        flow.columns.push_back({{group({40, 50}), group({30})}, false});
        flow.columns.push_back({{group({20})}, true});
        flow.buttonRow = {m.Add({ControlKind::Button, 56 * factor, (kLine + 9) * factor})};
        const Size size = Place(flow, m, available * factor);
        return Run{size, m.placed};
    };
    for (int available : {0, 400}) {
        const Run one = run(1, available), two = run(2, available);
        EXPECT_EQ(two.size, (Size{one.size.width * 2, one.size.height * 2})) << available;
        ASSERT_EQ(one.placed.size(), two.placed.size());
        for (const auto& [c, r] : one.placed)
            EXPECT_EQ(two.placed.at(c), (Rect{r.x * 2, r.y * 2, r.width * 2, r.height * 2})) << c << " " << available;
    }
}

}  // namespace
}  // namespace kelvora::flow
