/*
 * Turns a recording into CSV text and formats times for it. WriteCsv writes a header row, then
 * merges records and markers into one time-ordered list of rows. Every cell goes through Cell for
 * quoting. The caller's timeText decides how times look, for example IsoTime with the offset from
 * LocalOffsetMinutes.
 */
#include "pages/monitor/monitor_csv.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <tuple>

#include "link/text_format.h"
#include "platform/process.h"

namespace kelvora::monitor {

std::string IsoTime(int64_t ms, int offsetMinutes) {
    // Civil time from the calendar of <chrono>: no C library call, so times
    // before 1970 come out right on every platform.
    using namespace std::chrono;
    // Milliseconds are floored to whole seconds before the offset is added, so -1 ms gives
    // 1969-12-31T23:59:59 rather than rounding up to midnight.
    const sys_seconds at = floor<seconds>(sys_time<milliseconds>(milliseconds(ms))) + minutes(offsetMinutes);
    const sys_days day = floor<days>(at);
    const year_month_day date(day);
    const hh_mm_ss<seconds> clock(at - day);
    // The sign is printed on its own and the magnitude split into hours and minutes, so -90
    // minutes becomes -01:30.
    const int offset = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char out[96];
    std::snprintf(out, sizeof out, "%04d-%02u-%02uT%02d:%02d:%02d%c%02d:%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()), offsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
    return out;
}

// The offset is looked up for ms / 1000, the seconds truncated toward zero.
int LocalOffsetMinutes(int64_t ms) { return platform::LocalUtcOffsetMinutes(static_cast<time_t>(ms / 1000)); }

namespace {

std::string Cell(const std::string& text) {
    // Text without a comma, quote, CR or LF goes out as it is; otherwise it is wrapped in quotes
    // with each quote doubled, so a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// An empty unit gives the bare name, so unitless series carry no empty brackets.
std::string Header(const CsvColumn& c) { return *c.series->unit ? c.name + " (" + c.series->unit + ")" : c.name; }

// One output row before sorting: index points into records when order is 0 and into markers when
// order is 1.
struct Row {
    int64_t timeMs;
    int order;  // records before markers of the same time
    size_t index;
};

}  // namespace

std::string WriteCsv(const Recording& recording, const std::vector<CsvColumn>& columns, const CsvTexts& texts,
                     const std::function<std::string(int64_t)>& timeText) {
    std::string out = "\xEF\xBB\xBF";
    out += Cell(texts.time);
    for (const CsvColumn& c : columns) out += "," + Cell(Header(c));
    out += "," + Cell(texts.event) + "\r\n";

    std::vector<Row> rows;
    for (size_t i = 0; i < recording.records.size(); ++i) rows.push_back({recording.records[i].timeMs, 0, i});
    for (size_t i = 0; i < recording.markers.size(); ++i) rows.push_back({recording.markers[i].timeMs, 1, i});
    // A stable sort on time then order: at equal times records come before markers, and each kind
    // keeps its order in the recording.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return std::tie(a.timeMs, a.order) < std::tie(b.timeMs, b.order);
    });

    for (const Row& row : rows) {
        out += Cell(timeText(row.timeMs));
        std::string event;
        if (row.order == 0) {
            const Record& r = recording.records[row.index];
            for (const CsvColumn& c : columns) {
                out += ",";
                // The cell stays empty when the record is no sample, belongs to another source,
                // lacks a value at the series' index, or holds NaN there.
                if (r.kind != Record::Kind::kSample || c.series->source != r.source) continue;
                const size_t at = static_cast<size_t>(c.series->index);
                if (at < r.values.size() && !std::isnan(r.values[at]))
                    out += FormatText("%.*f", c.series->decimals, r.values[at]);
            }
            // Only gap records get an event text here; a sample's event cell stays empty.
            if (r.kind == Record::Kind::kGap) event = r.cause == Record::Cause::kStopped ? texts.stopped : texts.gap;
        } else {
            const Marker& m = recording.markers[row.index];
            // A marker row has no values, only the commas that keep its event in the last column.
            out.append(columns.size(), ',');
            event = texts.chinese ? m.chinese : m.english;
        }
        out += "," + Cell(event) + "\r\n";
    }
    return out;
}

}  // namespace kelvora::monitor
