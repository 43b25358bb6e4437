/*
 * Turns a recording into plain chart data: per-series polylines, labelled markers in a time
 * window, and the export title. SeriesLines walks the records once, cutting a line at gaps,
 * missing values and long silences, with the limit coming from MaxStepMs. VisibleMarkers filters
 * and sorts the markers on their own.
 */
#include "pages/monitor/monitor_plot.h"

#include <algorithm>
#include <cmath>

namespace kelvora::monitor {

std::vector<PlotLine> SeriesLines(const Recording& recording, const SeriesDef& series, int64_t maxStepMs) {
    std::vector<PlotLine> lines;
    PlotLine line;
    int64_t lastSample = 0;
    bool haveLast = false;
    // Moves the open line into the result if it has points; clear puts the moved-from vector back
    // into a known empty state before reuse.
    auto end = [&] {
        if (!line.empty()) lines.push_back(std::move(line));
        line.clear();
    };
    for (const Record& r : recording.records) {
        // Checked before the source test, so a gap of any source breaks every series; haveLast is
        // reset so the next sample is not measured across the gap.
        if (r.kind == Record::Kind::kGap) {
            end();
            haveLast = false;
            continue;
        }
        if (r.source != series.source) continue;
        // lastSample is updated even for samples whose value is missing, so the step is measured
        // between samples of the source, not between plotted points.
        if (haveLast && maxStepMs > 0 && r.timeMs - lastSample > maxStepMs) end();
        lastSample = r.timeMs;
        haveLast = true;
        const auto at = static_cast<size_t>(series.index);
        const double v = at < r.values.size() ? r.values[at] : NAN;
        if (std::isnan(v)) {
            end();
            continue;
        }
        line.push_back({r.timeMs, v});
    }
    end();
    return lines;
}

// Example: 1000 ms with two sources polled gives 1000 * 2 * 3 + 1000 = 7000 ms; a zero period or
// zero sources count as 1.
int64_t MaxStepMs(unsigned periodMs, int sourcesPolled) {
    // A busy period keeps the source's turn, so a turn can take a period or
    // two longer; beyond three turns nothing joins.
    return int64_t{std::max(1u, periodMs)} * std::max(1, sourcesPolled) * 3 + 1000;
}

std::vector<PlotMarker> VisibleMarkers(const Recording& recording, int64_t startMs, int64_t endMs, bool chinese,
                                       std::string (*timeText)(int64_t ms)) {
    std::vector<PlotMarker> out;
    for (const Marker& m : recording.markers) {
        if (m.timeMs < startMs || m.timeMs > endMs) continue;
        const std::string& text = chinese ? m.chinese : m.english;
        // The tip is the time text, two spaces and the label, or just the label when timeText is
        // null.
        out.push_back({m.timeMs, text, (timeText ? timeText(m.timeMs) + "  " : std::string()) + text, m.success});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const PlotMarker& a, const PlotMarker& b) { return a.timeMs < b.timeMs; });
    return out;
}

std::string ExportTitle(const std::string& title, const std::string& logger, const std::string& start,
                        const std::string& end) {
    std::string out = title;
    // An empty logger drops its separator as well as its part.
    if (!logger.empty()) out += " \u00b7 " + logger;
    out += " \u00b7 " + start + " \u2013 " + end;
    return out;
}

}  // namespace kelvora::monitor
