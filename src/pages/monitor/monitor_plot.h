#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pages/monitor/Monitor.h"

// What the chart draws, worked out without a toolkit: the lines of one
// series (broken wherever nothing is known), the Set markers with their
// labels, and the title of an exported picture. Both windows draw from it.
namespace kelvora::monitor {

struct PlotPoint {
    int64_t timeMs;
    double value;
    bool operator==(const PlotPoint&) const = default;
};
using PlotLine = std::vector<PlotPoint>;

// The lines of `series` in `recording`: a new line after every gap record,
// after a value the logger did not have, and where two samples of the
// series' source lie more than `maxStepMs` apart (a stretch the monitor did
// not sample, whatever the reason; 0: no such limit).
std::vector<PlotLine> SeriesLines(const Recording& recording, const SeriesDef& series, int64_t maxStepMs);

// The widest spacing of one source's samples that still joins them: a few
// turns of the sources polled at `periodMs`.
int64_t MaxStepMs(unsigned periodMs, int sourcesPolled);

// A Set marker as the chart labels it.
struct PlotMarker {
    int64_t timeMs;
    std::string label;  // the event's text in the chosen language
    std::string tip;    // "HH:MM:SS  text"
    bool success;
};
// The markers between `startMs` and `endMs`, in time order; `timeText` gives "HH:MM:SS".
std::vector<PlotMarker> VisibleMarkers(const Recording& recording, int64_t startMs, int64_t endMs, bool chinese,
                                       std::string (*timeText)(int64_t ms));

// The title of an exported picture: "<title> · <logger> · <start> – <end>".
std::string ExportTitle(const std::string& title, const std::string& logger, const std::string& start,
                        const std::string& end);

}  // namespace kelvora::monitor
