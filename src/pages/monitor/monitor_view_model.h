#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pages/monitor/Monitor.h"
#include "pages/monitor/monitor_plot.h"

// What the monitor's chart shows, worked out once for both windows: the
// choices above it, the legend beside it, the time range, one value axis per
// unit, the lines, the markers and the read-out under the mouse. The windows
// only turn it into pixels.
namespace kelvora {
class MonitorPage;
}

namespace kelvora::monitor {

struct Colour {
    int red = 0, green = 0, blue = 0;
    bool operator==(const Colour&) const = default;
};
// A series' colour by its place in AllSeries(): forty hues apart enough to
// tell neighbours (and a phase from its total) by colour.
Colour SeriesColour(size_t index);
// A Set marker's dashed line: orange when it worked, red when it failed.
Colour MarkerColour(bool success);

// The texts the chart needs, in the user's language.
struct MonitorTexts {
    std::function<std::string(const std::string& key)> label;  // a language key's text
    std::function<std::string(const SeriesDef&)> seriesName;   // without its colon
    std::function<std::string(Source)> sourceName;
    bool chinese = false;
};

// "HH:MM:SS" (or "HH:MM") in local time.
std::string ClockText(int64_t ms, bool seconds = true);
// "%1" of a language text replaced.
std::string WithArgument(const std::string& text, const std::string& argument);

// The period and window choices, in the order the boxes list them.
inline constexpr unsigned kPeriodChoicesS[] = {1, 2, 3, 5, 10, 15, 30, 60};
inline constexpr int kWindowChoicesMin[] = {5, 15, 30, 60, 120, 360, 720, 1440};
std::vector<std::string> PeriodChoiceTexts(const MonitorTexts& texts);
std::vector<std::string> WindowChoiceTexts(const MonitorTexts& texts);
// The entry of a period or window (-1: none matches).
int PeriodChoiceOf(unsigned periodMs);
int WindowChoiceOf(int64_t windowMs);

struct TimeRange {
    int64_t startMs = 0, endMs = 0;
    bool operator==(const TimeRange&) const = default;
};
// The window's stretch of time, ending now or at the newest record or
// marker if that is later (a clock a little behind the sampler's).
TimeRange VisibleRange(const Recording& recording, int64_t windowMs, int64_t nowMs);

struct TimeTick {
    int64_t ms;
    std::string label;
};
// Tick times on round local clock times (seconds, minutes, hours), at most
// `most` of them inside the range; labelled "HH:MM:SS" up to an hour's
// window, "HH:MM" beyond.
std::vector<TimeTick> TimeTicks(const TimeRange& range, int most);

// The columns of an exported CSV: every series of the sources recorded,
// plotted or not; the plotted ones when nothing was recorded yet.
std::vector<const SeriesDef*> CsvColumns(const Recording& recording, const std::vector<const SeriesDef*>& plotted);

struct ValueAxis {
    std::string unit;   // "" for the power factor
    std::string title;  // the unit, or "cos φ"
    bool left = true;   // left and right in turn
    double low = 0, high = 1;
    std::vector<double> ticks;  // from low to high, low and high among them
    std::vector<std::string> labels;
    int decimals = 0;
};
// The range of the values `low`..`high` with a margin, widened to round
// tick values (about `ticks` of them).
ValueAxis NiceAxis(double low, double high, int ticks);

// One legend line: a source's heading or one of its series.
struct LegendRow {
    const SeriesDef* series = nullptr;  // null for a heading
    Source source = Source::kRealTime;
    std::string text;  // "name (unit)", or the source's name
    Colour colour;
    bool ticked = false;
};

// A plotted series as drawn.
struct SeriesPlot {
    const SeriesDef* series = nullptr;
    std::string name;   // without the unit
    std::string label;  // "name (unit)"
    Colour colour;
    size_t axis = 0;  // into Chart::axes
    std::vector<PlotLine> lines;
};

struct Chart {
    TimeRange range;
    std::vector<TimeTick> timeTicks;
    std::vector<ValueAxis> axes;
    std::vector<SeriesPlot> series;
    std::vector<PlotMarker> markers;
};

// Where the plot lies on the screen (any unit: pixels); maps both ways.
struct PlotArea {
    double left = 0, top = 0, right = 1, bottom = 1;
    double X(const TimeRange& range, int64_t ms) const;
    double Y(const ValueAxis& axis, double value) const;
    int64_t TimeAt(const TimeRange& range, double x) const;
};

// "HH:MM:SS  name: value unit" of one sample.
std::string PointText(const SeriesPlot& plot, const PlotPoint& point);
// What lies under (x, y): the sample of the line nearest to the point
// (within `reach`), else a marker's whole text; "" for nothing.
std::string ReadOutAt(const Chart& chart, const PlotArea& area, double x, double y, double reach = 8);

class MonitorViewModel {
public:
    // The powers an export limit acts on are ticked at first.
    MonitorViewModel();

    // The legend's ticks by AllSeries() index or id (false: no such id).
    bool Ticked(size_t index) const { return index < ticked_.size() && ticked_[index]; }
    void SetTicked(size_t index, bool ticked);
    bool SetTicked(const std::string& id, bool ticked);
    std::vector<const SeriesDef*> Plotted() const;
    // Only the sources of ticked series are polled.
    std::array<bool, kSourceCount> Polled() const;
    // Headings and series, source by source.
    std::vector<LegendRow> Legend(const MonitorTexts& texts) const;

    // What to draw of `recording` over the window; `timeTicks` and
    // `valueTicks`: about how many labels the axes have room for.
    Chart Layout(const Recording& recording, int64_t windowMs, unsigned periodMs, int64_t nowMs,
                 const MonitorTexts& texts, int timeTicks = 6, int valueTicks = 5) const;

private:
    std::vector<bool> ticked_;
};

// The texts of a monitor page.
MonitorTexts TextsOf(const kelvora::MonitorPage& page);

}  // namespace kelvora::monitor
