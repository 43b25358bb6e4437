#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pages/monitor/Monitor.h"

namespace kelvora::monitor {

// "2026-12-13T20:41:07+01:00": ISO 8601 to the second, with the offset from UTC.
std::string IsoTime(int64_t ms, int offsetMinutes);
// This machine's offset from UTC at that time.
int LocalOffsetMinutes(int64_t ms);

struct CsvColumn {
    const SeriesDef* series;
    std::string name;  // in the user's language
};

struct CsvTexts {
    std::string time = "Time";
    std::string event = "Event";
    std::string gap = "Link lost";
    bool chinese = false;  // which text of a marker
    std::string stopped = "Monitor stopped";
};

// The recording as a table a spreadsheet opens: UTF-8 with a byte-order
// mark, comma-separated, CRLF lines. A header row ("Time", each column as
// "name (unit)", "Event"), then one row per sample with the values of its
// own source (the others left empty), one per gap and one per marker, in
// time order. Empty cells are values the logger did not have.
std::string WriteCsv(const Recording& recording, const std::vector<CsvColumn>& columns, const CsvTexts& texts,
                     const std::function<std::string(int64_t)>& timeText);

}  // namespace kelvora::monitor
