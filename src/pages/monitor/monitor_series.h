#pragma once
#include <span>
#include <string>

namespace kelvora::monitor {

// Where a series' values come from: one request each.
enum class Source : int { kRealTime = 0, kMeter = 1, kEnvironment = 2 };
inline constexpr int kSourceCount = 3;

// One plotted quantity. Its name is the page's own label where the program
// has one (`nameKey`, a trailing colon dropped), else `name`, the same in
// both languages (V1, I2, ...).
struct SeriesDef {
    const char* id;  // stable, for code and tests: "rt.V1", "meter.3", "env.4"
    Source source;
    int index;            // position in the source's decoded values (and texts)
    const char* nameKey;  // language key, or nullptr
    const char* name;     // when nameKey is null
    const char* unit;     // "" for none
    int decimals;         // as the logger's texts give them
};

// Every series: the LAN page's twelve real-time readings, the meter's 22
// quantities, the six environment sensors, in that order.
std::span<const SeriesDef> AllSeries();
// The series of one source, in order.
std::span<const SeriesDef> SeriesOf(Source source);
// The language key of a source's heading.
const char* SourceNameKey(Source source);

// A label text without the colon it carries on its page ("Phase A Voltage:" -> "Phase A Voltage").
std::string WithoutColon(std::string text);

}  // namespace kelvora::monitor
