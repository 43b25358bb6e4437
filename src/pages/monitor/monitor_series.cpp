/*
 * Holds the fixed table of every series the monitor can plot, grouped by source, and answers
 * lookups on it. AllSeries hands out the whole table, and SeriesOf slices it by the per-source
 * counts, so the table's grouping and those counts must agree. SourceNameKey gives a source's
 * heading key. WithoutColon tidies label texts used as series names.
 */
#include "pages/monitor/monitor_series.h"

#include <iterator>

namespace kelvora::monitor {

namespace {

using enum Source;

// In each source's order: realTimeTexts, MeterData::valueTexts, EnvironmentData::environmentTexts.
constexpr SeriesDef kSeries[] = {
    {"rt.V1", kRealTime, 0, nullptr, "V1", "V", 1},
    {"rt.V2", kRealTime, 1, nullptr, "V2", "V", 1},
    {"rt.V3", kRealTime, 2, nullptr, "V3", "V", 1},
    {"rt.I1", kRealTime, 3, nullptr, "I1", "A", 2},
    {"rt.I2", kRealTime, 4, nullptr, "I2", "A", 2},
    {"rt.I3", kRealTime, 5, nullptr, "I3", "A", 2},
    {"rt.P1", kRealTime, 6, nullptr, "P1", "kW", 3},
    {"rt.P2", kRealTime, 7, nullptr, "P2", "kW", 3},
    {"rt.P3", kRealTime, 8, nullptr, "P3", "kW", 3},
    {"rt.meter", kRealTime, 9, "IDC_STATIC_LAN_SHOW_METER", "Meter Power", "kW", 3},
    {"rt.inverters", kRealTime, 10, "IDC_STATIC_LAN_SHOW_INTERVER_POWER", "Inverters Power", "kW", 3},
    {"rt.load", kRealTime, 11, "IDC_STATIC_LAN_SHOW_LOAD_POWER", "Load Power", "kW", 3},
    {"meter.0", kMeter, 0, "IDC_STATIC_A_V", "Phase A Voltage", "V", 2},
    {"meter.1", kMeter, 1, "IDC_STATIC_B_V", "Phase B Voltage", "V", 2},
    {"meter.2", kMeter, 2, "IDC_STATIC_C_V", "Phase C Voltage", "V", 2},
    {"meter.3", kMeter, 3, "IDC_STATIC_A_CURRENT", "Phase A Current", "A", 3},
    {"meter.4", kMeter, 4, "IDC_STATIC_B_CURRENT", "Phase B Current", "A", 3},
    {"meter.5", kMeter, 5, "IDC_STATIC_C_CURRENT", "Phase C Current", "A", 3},
    {"meter.6", kMeter, 6, "IDC_STATIC_A_ACTIVE_P", "Phase A Active Power", "W", 3},
    {"meter.7", kMeter, 7, "IDC_STATIC_B_ACTIVE_P", "Phase B Active Power", "W", 3},
    {"meter.8", kMeter, 8, "IDC_STATIC_C_ACTIVE_P", "Phase C Active Power", "W", 3},
    {"meter.9", kMeter, 9, "IDC_STATIC_TOTAL_ACTIVE", "Total Active Power", "W", 3},
    {"meter.10", kMeter, 10, "IDC_STATIC_A_APPARENT_POWER", "Phase A Apparent Power", "VA", 3},
    {"meter.11", kMeter, 11, "IDC_STATIC_B_APPARENT_POWER", "Phase B Apparent Power", "VA", 3},
    {"meter.12", kMeter, 12, "IDC_STATIC_C_APPARENT_POWER", "Phase C Apparent Power", "VA", 3},
    {"meter.13", kMeter, 13, "IDC_STATIC_TOTAL_APPA_POWER", "Total Apparent Power", "VA", 3},
    {"meter.14", kMeter, 14, "IDC_STATIC_A_REAC_POWER", "Phase A Reactive Power", "VAR", 3},
    {"meter.15", kMeter, 15, "IDC_STATIC_B_REAC_POWER", "Phase B Reactive Power", "VAR", 3},
    {"meter.16", kMeter, 16, "IDC_STATIC_C_REAC_POWER", "Phase C Reactive Power", "VAR", 3},
    {"meter.17", kMeter, 17, "IDC_STATIC_TOTAL_REAC_POWER", "Total Reactive Power", "VAR", 3},
    {"meter.18", kMeter, 18, "IDC_STATIC_A_POWER_FACTOR", "Phase A Power Factor", "", 3},
    {"meter.19", kMeter, 19, "IDC_STATIC_B_POWER_FACTOR", "Phase B Power Factor", "", 3},
    {"meter.20", kMeter, 20, "IDC_STATIC_C_POWER_FACTOR", "Phase C Power Factor", "", 3},
    {"meter.21", kMeter, 21, "IDC_STATIC_TOTAL_POWER_FACTOR", "Total Power Factor", "", 3},
    {"env.0", kEnvironment, 0, "IDC_STATIC_WIND_SPEED", "Wind Speed", "m/s", 1},
    {"env.1", kEnvironment, 1, "IDC_STATIC_WIND_DIRECTION", "Wind Direction", "\u00b0", 0},
    {"env.2", kEnvironment, 2, "IDC_STATIC_TEMPERATURE", "Ambient Temp.", "\u2103", 1},
    {"env.3", kEnvironment, 3, "IDC_STATIC_ASSE_TEMPER", "Module Temp.", "\u2103", 1},
    {"env.4", kEnvironment, 4, "IDC_STATIC_RADIATION", "Irradiance", "W/m2", 1},
    {"env.5", kEnvironment, 5, "IDC_STATIC_ONEDAY_RADIATION", "Daily Irradiation", "MJ/m2", 3},
};

// Entries per source, used by SeriesOf as offsets into kSeries: a new series must go into its
// source's block, and that source's count must be raised with it.
constexpr size_t kRealTimeCount = 12, kMeterCount = 22, kEnvironmentCount = 6;
// Only the total is checked, so a series placed in the wrong block would still compile but shift
// the slices SeriesOf returns.
static_assert(std::size(kSeries) == kRealTimeCount + kMeterCount + kEnvironmentCount);

}  // namespace

// The span refers to the static table, so pointers into it stay valid for the program's whole run;
// IndexOf in the view model relies on this to find a series' position by pointer subtraction.
std::span<const SeriesDef> AllSeries() { return kSeries; }

// Example: kMeter starts after the 12 real-time entries and covers 22, so its slice is table
// positions 12 to 33.
std::span<const SeriesDef> SeriesOf(Source source) {
    const std::span<const SeriesDef> all = kSeries;
    switch (source) {
        case kRealTime:
            return all.subspan(0, kRealTimeCount);
        case kMeter:
            return all.subspan(kRealTimeCount, kMeterCount);
        case kEnvironment:
            return all.subspan(kRealTimeCount + kMeterCount, kEnvironmentCount);
    }
    // Reached only for a value outside the three enumerators, which gets an empty span.
    return {};
}

const char* SourceNameKey(Source source) {
    switch (source) {
        case kRealTime:
            return "IDC_STATIC_REALTIMEDATA";
        case kMeter:
            return "IDC_MONITOR_GROUP_METER";
        case kEnvironment:
            return "IDC_STATIC_ENVIRONMENT_REALTIME_TITLE";
    }
    // A value outside the enum yields an empty key rather than null.
    return "";
}

// Trailing spaces and ASCII colons are removed in any number and order, so "Voltage : " becomes
// "Voltage".
std::string WithoutColon(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == ':')) text.pop_back();
    // The full-width colon of the Chinese labels.
    const std::string wide = "\uff1a";
    // After that, one full-width colon is removed, and only if it is then the last character; the
    // size check keeps compare within the string.
    if (text.size() >= wide.size() && text.compare(text.size() - wide.size(), wide.size(), wide) == 0)
        text.erase(text.size() - wide.size());
    return text;
}

}  // namespace kelvora::monitor
