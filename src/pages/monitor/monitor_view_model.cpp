/*
 * Computes what the monitor window shows without a toolkit: colours, clock and axis labels, the
 * visible time range, tick positions, the read-out under the cursor, and the legend and chart for
 * the ticked series. MonitorViewModel keeps one ticked flag per entry of AllSeries, indexed by
 * table position. Layout turns the ticked set and a recording into a Chart with one value axis per
 * unit, lines from SeriesLines and markers from VisibleMarkers. TextsOf and CsvColumns connect it
 * to the page and to the CSV export.
 */
#include "pages/monitor/monitor_view_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>

#include "link/text_format.h"
#include "pages/monitor/MonitorPage.h"
#include "pages/monitor/monitor_csv.h"

namespace kelvora::monitor {

namespace {

// Series drawn at first: the powers an export limit acts on.
const char* const kFirstPlotted[] = {"rt.meter", "rt.inverters", "rt.load"};

// Sources in enum order; the legend gets one heading per source in this order.
constexpr Source kSources[] = {Source::kRealTime, Source::kMeter, Source::kEnvironment};

// The position of a series in the AllSeries table by pointer subtraction; the reference must point
// into that table, as those from AllSeries and SeriesOf do.
size_t IndexOf(const SeriesDef& series) { return static_cast<size_t>(&series - AllSeries().data()); }

// Hue in degrees, saturation and value 0-255, as colour pickers take them.
Colour FromHsv(int hue, int saturation, int value) {
    const double s = saturation / 255.0, v = value / 255.0;
    // Hue is reduced modulo 360 and split into six 60-degree sectors; f is the position within the
    // sector.
    const double h = (hue % 360) / 60.0;
    const int sector = static_cast<int>(std::floor(h));
    const double f = h - sector;
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    // These defaults serve sector 0.
    double r = v, g = t, b = p;
    switch (sector) {
        case 1:
            r = q, g = v, b = p;
            break;
        case 2:
            r = p, g = v, b = t;
            break;
        case 3:
            r = p, g = q, b = v;
            break;
        case 4:
            r = t, g = p, b = v;
            break;
        case 5:
            r = v, g = p, b = q;
            break;
        default:
            break;
    }
    // Example: hue 0, saturation 220 and value 200 give sector 0 and r = 200, g = b = round(200 *
    // 35 / 255) = 27.
    return Colour{static_cast<int>(std::lround(r * 255)), static_cast<int>(std::lround(g * 255)),
                  static_cast<int>(std::lround(b * 255))};
}

// Wraps ClockText with its default argument in a plain function, since VisibleMarkers takes a
// function pointer and not a callable.
std::string MarkerTime(int64_t ms) { return ClockText(ms); }

}  // namespace

// Steps of 137 degrees spread neighbouring series far apart in hue, and odd indices are darker
// (value 150 against 200); index 1 gives hue 137, index 2 hue 274.
Colour SeriesColour(size_t index) { return FromHsv(static_cast<int>((index * 137) % 360), 220, index % 2 ? 150 : 200); }

Colour MarkerColour(bool success) { return success ? Colour{230, 120, 0} : Colour{200, 0, 0}; }

std::string ClockText(int64_t ms, bool seconds) {
    constexpr int64_t kDay = 24 * 60 * 60;
    // Whole seconds are floored, not truncated, so -1 ms counts as the second before zero; the
    // local offset in seconds is added after that.
    const int64_t local = ms / 1000 - (ms % 1000 < 0 ? 1 : 0) + int64_t{LocalOffsetMinutes(ms)} * 60;
    // The double modulo keeps the second of the day in 0 to 86399 even for times before 1970.
    const int64_t inDay = (local % kDay + kDay) % kDay;
    const int h = static_cast<int>(inDay / 3600), m = static_cast<int>(inDay / 60 % 60),
              s = static_cast<int>(inDay % 60);
    return seconds ? FormatText("%02d:%02d:%02d", h, m, s) : FormatText("%02d:%02d", h, m);
}

std::string WithArgument(const std::string& text, const std::string& argument) {
    std::string out = text;
    // Only the first %1 is replaced; text without one comes back unchanged.
    const size_t at = out.find("%1");
    if (at != std::string::npos) out.replace(at, 2, argument);
    return out;
}

std::vector<std::string> PeriodChoiceTexts(const MonitorTexts& texts) {
    std::vector<std::string> out;
    for (unsigned s : kPeriodChoicesS)
        out.push_back(WithArgument(texts.label("IDC_MONITOR_SECONDS"), std::to_string(s)));
    return out;
}

std::vector<std::string> WindowChoiceTexts(const MonitorTexts& texts) {
    std::vector<std::string> out;
    for (int m : kWindowChoicesMin)
        out.push_back(m < 60 ? WithArgument(texts.label("IDC_MONITOR_MINUTES"), std::to_string(m))
                             : WithArgument(texts.label("IDC_MONITOR_HOURS"), std::to_string(m / 60)));
    return out;
}

int PeriodChoiceOf(unsigned periodMs) {
    for (size_t i = 0; i < std::size(kPeriodChoicesS); ++i)
        if (kPeriodChoicesS[i] * 1000 == periodMs) return static_cast<int>(i);
    return -1;
}

int WindowChoiceOf(int64_t windowMs) {
    for (size_t i = 0; i < std::size(kWindowChoicesMin); ++i)
        if (int64_t{kWindowChoicesMin[i]} * 60 * 1000 == windowMs) return static_cast<int>(i);
    // -1 means the window is none of the choices.
    return -1;
}

TimeRange VisibleRange(const Recording& recording, int64_t windowMs, int64_t nowMs) {
    int64_t end = nowMs;
    // The range ends at the latest of now, any record and any marker, so data stamped after now
    // stays in view; the start is one window earlier.
    for (const Record& r : recording.records) end = std::max(end, r.timeMs);
    for (const Marker& m : recording.markers) end = std::max(end, m.timeMs);
    return TimeRange{end - windowMs, end};
}

std::vector<TimeTick> TimeTicks(const TimeRange& range, int most) {
    static constexpr int64_t kStepsS[] = {1,   2,   5,    10,   15,   30,    60,    120,   300,
                                          600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
    const int64_t span = range.endMs - range.startMs;
    std::vector<TimeTick> out;
    // An empty or reversed range, or no room for a tick, gives no ticks.
    if (span <= 0 || most < 1) return out;
    int64_t step = kStepsS[std::size(kStepsS) - 1] * 1000;
    for (int64_t s : kStepsS)
        if (span / (s * 1000) + 1 <= most) {
            step = s * 1000;
            break;
        }
    // On round times of the local clock.
    const int64_t offset = int64_t{LocalOffsetMinutes(range.startMs)} * 60 * 1000;
    const int64_t local = range.startMs + offset;
    // Rounds the local start up to a multiple of step; integer division truncates toward zero,
    // which already rounds up for negative values, so one correction for positive values is
    // enough.
    int64_t first = local / step * step;
    if (first < local) first += step;
    // Labels show seconds only for spans up to an hour.
    const bool seconds = span <= 60 * 60 * 1000;
    // Ticks run in UTC from the first local round time minus the offset, so the one offset taken
    // at the start holds for the whole range.
    for (int64_t t = first - offset; t <= range.endMs; t += step) out.push_back({t, ClockText(t, seconds)});
    return out;
}

ValueAxis NiceAxis(double low, double high, int ticks) {
    // Non-finite or reversed bounds, such as the infinite ones of an axis whose series have no
    // points, fall back to 0 to 1.
    if (!std::isfinite(low) || !std::isfinite(high) || high < low) low = 0, high = 1;
    // 8% padding on each side; a flat range gets 5% of its value, at least 1, so high is above low
    // after this.
    const double pad = high > low ? (high - low) * 0.08 : std::max(1.0, std::abs(high) * 0.05);
    low -= pad;
    high += pad;
    // raw is the step for ticks - 1 intervals; it is then raised to the next 1, 2, 5 or 10 times a
    // power of ten, and the 1e-9 tolerance stops rounding error from skipping to a larger step.
    const double raw = (high - low) / std::max(1, ticks - 1);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = 10 * magnitude;
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * magnitude >= raw * (1 - 1e-9)) {
            step = m * magnitude;
            break;
        }
    ValueAxis axis;
    // Example: 0 to 10 with 5 ticks pads to -0.8 to 10.8, raw 2.9 gives step 5, and the axis runs
    // from -5 to 15 with ticks -5, 0, 5, 10 and 15.
    const double first = std::floor(low / step + 1e-9), last = std::ceil(high / step - 1e-9);
    axis.low = first * step;
    axis.high = last * step;
    // Decimals follow the step: 0.5 or 0.2 give one, 5 or 20 give none.
    axis.decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
    // The 0.5 slack keeps the last tick despite floating-point error.
    for (double k = first; k <= last + 0.5; ++k) {
        double v = k * step;
        if (std::abs(v) < step * 1e-9) v = 0;  // no "-0.0"
        axis.ticks.push_back(v);
        axis.labels.push_back(FormatText("%.*f", axis.decimals, v));
    }
    return axis;
}

double PlotArea::X(const TimeRange& range, int64_t ms) const {
    // A span under 1 ms is taken as 1, so X never divides by zero; times outside the range map
    // outside left to right.
    const double span = static_cast<double>(std::max<int64_t>(1, range.endMs - range.startMs));
    return left + static_cast<double>(ms - range.startMs) * (right - left) / span;
}

double PlotArea::Y(const ValueAxis& axis, double value) const {
    // A zero-height axis is taken as 1 high; larger values map upward from bottom, since screen y
    // grows downward.
    const double span = axis.high > axis.low ? axis.high - axis.low : 1;
    return bottom - (value - axis.low) * (bottom - top) / span;
}

int64_t PlotArea::TimeAt(const TimeRange& range, double x) const {
    const double width = right > left ? right - left : 1;
    // The inverse of X, rounded to the nearest millisecond; a zero-width area is taken as 1 wide.
    return range.startMs + std::llround((x - left) * static_cast<double>(range.endMs - range.startMs) / width);
}

std::string PointText(const SeriesPlot& plot, const PlotPoint& point) {
    std::string text = ClockText(point.timeMs) + "  " + plot.name + ": " +
                       FormatText("%.*f", plot.series ? plot.series->decimals : 3, point.value);
    if (plot.series && *plot.series->unit) text += std::string(" ") + plot.series->unit;
    return text;
}

std::string ReadOutAt(const Chart& chart, const PlotArea& area, double x, double y, double reach) {
    // The cursor's time is found once; each line is then judged by its height at that time,
    // compared against y.
    const int64_t t = area.TimeAt(chart.range, x);
    // best starts at reach, so a line farther than reach pixels vertically is never chosen; on
    // ties the later line wins.
    double best = reach;
    const SeriesPlot* bestPlot = nullptr;
    PlotPoint bestPoint{};
    for (const SeriesPlot& plot : chart.series) {
        if (plot.axis >= chart.axes.size()) continue;
        const ValueAxis& axis = chart.axes[plot.axis];
        for (const PlotLine& line : plot.lines) {
            if (line.empty()) continue;
            const double startX = area.X(chart.range, line.front().timeMs);
            const double endX = area.X(chart.range, line.back().timeMs);
            // Skips lines whose time span, widened by reach pixels, does not cover x.
            if (x < startX - reach || x > endX + reach) continue;
            // The line's height at x (its ends beyond them).
            auto after = std::lower_bound(line.begin(), line.end(), t,
                                          [](const PlotPoint& p, int64_t v) { return p.timeMs < v; });
            // Before the first point or after the last, the end value is used; between points the
            // value is interpolated linearly.
            double value;
            if (after == line.begin())
                value = line.front().value;
            else if (after == line.end())
                value = line.back().value;
            else {
                const PlotPoint& a = *(after - 1);
                const PlotPoint& b = *after;
                // a lies before t and b at or after it, so b.timeMs is greater than a.timeMs and
                // the divisor is never zero.
                const double f = static_cast<double>(t - a.timeMs) / static_cast<double>(b.timeMs - a.timeMs);
                value = a.value + (b.value - a.value) * f;
            }
            const double distance = std::abs(area.Y(axis, value) - y);
            if (distance > best) continue;
            best = distance;
            bestPlot = &plot;
            // The sample nearest in time.
            auto nearest = after == line.end() ? after - 1 : after;
            // The read-out shows the real sample nearest in time, taking the earlier one only when
            // it is strictly closer.
            if (after != line.begin() && after != line.end() && t - (after - 1)->timeMs < after->timeMs - t)
                nearest = after - 1;
            bestPoint = *nearest;
        }
    }
    // A series hit takes precedence over markers.
    if (bestPlot) return PointText(*bestPlot, bestPoint);
    const PlotMarker* marker = nullptr;
    // A marker counts when it lies within 4 pixels of x; among equally near markers the last one
    // in the list wins.
    double nearestX = 4;
    for (const PlotMarker& m : chart.markers) {
        const double dx = std::abs(area.X(chart.range, m.timeMs) - x);
        if (dx <= nearestX) nearestX = dx, marker = &m;
    }
    // Nothing close enough gives an empty string.
    return marker ? marker->tip : std::string();
}

// One flag per table entry, all false at first, then the three powers are ticked by id.
MonitorViewModel::MonitorViewModel() : ticked_(AllSeries().size(), false) {
    for (const char* id : kFirstPlotted) SetTicked(std::string(id), true);
}

void MonitorViewModel::SetTicked(size_t index, bool ticked) {
    // An index out of range is ignored.
    if (index < ticked_.size()) ticked_[index] = ticked;
}

// Returns false for an unknown id and leaves all flags as they were.
bool MonitorViewModel::SetTicked(const std::string& id, bool ticked) {
    for (const SeriesDef& s : AllSeries())
        if (id == s.id) {
            SetTicked(IndexOf(s), ticked);
            return true;
        }
    return false;
}

std::vector<const SeriesDef*> MonitorViewModel::Plotted() const {
    std::vector<const SeriesDef*> out;
    const auto all = AllSeries();
    // The result is in table order, not in the order the series were ticked.
    for (size_t i = 0; i < all.size(); ++i)
        if (ticked_[i]) out.push_back(&all[i]);
    return out;
}

std::array<bool, kSourceCount> MonitorViewModel::Polled() const {
    std::array<bool, kSourceCount> polled{};
    // The source's enum value, 0 to 2, indexes the array.
    for (const SeriesDef* s : Plotted()) polled[static_cast<int>(s->source)] = true;
    return polled;
}

std::vector<LegendRow> MonitorViewModel::Legend(const MonitorTexts& texts) const {
    std::vector<LegendRow> rows;
    for (Source source : kSources) {
        // A heading row has no series pointer, colour or tick; the series rows of that source
        // follow it.
        LegendRow heading;
        heading.source = source;
        heading.text = texts.sourceName(source);
        rows.push_back(heading);
        for (const SeriesDef& s : SeriesOf(source)) {
            LegendRow row;
            row.series = &s;
            row.source = source;
            const std::string name = texts.seriesName(s);
            row.text = *s.unit ? name + " (" + s.unit + ")" : name;
            row.colour = SeriesColour(IndexOf(s));
            row.ticked = Ticked(IndexOf(s));
            rows.push_back(row);
        }
    }
    return rows;
}

Chart MonitorViewModel::Layout(const Recording& recording, int64_t windowMs, unsigned periodMs, int64_t nowMs,
                               const MonitorTexts& texts, int timeTicks, int valueTicks) const {
    Chart chart;
    chart.range = VisibleRange(recording, windowMs, nowMs);
    chart.timeTicks = TimeTicks(chart.range, timeTicks);

    // One value axis per unit plotted, in the order the units first come.
    const std::vector<const SeriesDef*> plotted = Plotted();
    // units, lows and highs run in parallel with one entry per axis; the bounds start at +inf and
    // -inf, so the first point sets both.
    std::vector<std::string> units;
    std::vector<double> lows, highs;
    int sourcesPolled = 0;
    // Counts sources with at least one ticked series; this count feeds the joining limit.
    for (bool polled : Polled()) sourcesPolled += polled ? 1 : 0;
    // Samples further apart than a few turns of the sources are not joined.
    const int64_t maxStep = MaxStepMs(periodMs, sourcesPolled);
    for (const SeriesDef* s : plotted) {
        // A series joins the axis whose unit text is equal, so V and A series get separate axes.
        auto unit = std::find(units.begin(), units.end(), s->unit);
        if (unit == units.end()) {
            units.push_back(s->unit);
            lows.push_back(std::numeric_limits<double>::infinity());
            highs.push_back(-std::numeric_limits<double>::infinity());
            unit = units.end() - 1;
        }
        SeriesPlot plot;
        plot.series = s;
        plot.name = texts.seriesName(*s);
        plot.label = *s->unit ? plot.name + " (" + s->unit + ")" : plot.name;
        plot.colour = SeriesColour(IndexOf(*s));
        plot.axis = static_cast<size_t>(unit - units.begin());
        plot.lines = SeriesLines(recording, *s, maxStep);
        for (const PlotLine& line : plot.lines)
            for (const PlotPoint& p : line) {
                lows[plot.axis] = std::min(lows[plot.axis], p.value);
                highs[plot.axis] = std::max(highs[plot.axis], p.value);
            }
        chart.series.push_back(std::move(plot));
    }
    for (size_t i = 0; i < units.size(); ++i) {
        ValueAxis axis = NiceAxis(lows[i], highs[i], valueTicks);
        axis.unit = units[i];
        // The empty unit, used by the power factors in the table, gets a fixed title instead of an
        // empty one.
        axis.title = units[i].empty() ? "cos \u03c6" : units[i];
        // Axes alternate sides: the first, third and so on go on the left.
        axis.left = i % 2 == 0;
        chart.axes.push_back(std::move(axis));
    }
    // Markers are limited to the chart's range and labelled with the local clock time.
    chart.markers = VisibleMarkers(recording, chart.range.startMs, chart.range.endMs, texts.chinese, &MarkerTime);
    return chart;
}

MonitorTexts TextsOf(const MonitorPage& page) {
    MonitorTexts texts;
    // The lambdas hold a reference to page, so texts must not be used after the page is gone.
    texts.label = [&page](const std::string& key) { return page.Label(key); };
    texts.seriesName = [&page](const SeriesDef& s) { return page.SeriesName(s); };
    texts.sourceName = [&page](Source source) { return page.SourceName(source); };
    texts.chinese = page.Chinese();
    return texts;
}

std::vector<const SeriesDef*> CsvColumns(const Recording& recording, const std::vector<const SeriesDef*>& plotted) {
    std::array<bool, kSourceCount> recorded{};
    // A source counts as recorded once it has one sample record; gap records do not count.
    for (const Record& r : recording.records)
        if (r.kind == Record::Kind::kSample) recorded[static_cast<int>(r.source)] = true;
    std::vector<const SeriesDef*> columns;
    for (const SeriesDef& s : AllSeries())
        if (recorded[static_cast<int>(s.source)]) columns.push_back(&s);
    // Every series of each recorded source becomes a column, ticked or not, in table order; when
    // there are no samples at all, the plotted series are used.
    return columns.empty() ? plotted : columns;
}

}  // namespace kelvora::monitor
