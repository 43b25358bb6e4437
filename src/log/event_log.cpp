/*
 * Keeps a timestamped event list for each language and a dated journal that holds both texts.
 * LogEvent appends to all three from one clock reading, so their entries line up. Clear empties
 * only the two per-language lists. JournalIn rebuilds display entries from journal entries.
 */
#include "log/event_log.h"

#include <cstdio>

namespace kelvora {

std::string FormatEventTime(const platform::LocalTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return buf;
}

std::string FormatEventDate(const platform::LocalTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.year, t.month, t.day);
    return buf;
}

std::vector<EventEntry> JournalIn(const std::vector<JournalEntry>& journal, bool chinese) {
    std::vector<EventEntry> out;
    out.reserve(journal.size());
    for (const JournalEntry& e : journal) out.push_back({e.date + " " + e.time, chinese ? e.chinese : e.english});
    return out;
}

// An empty clock falls back to platform::NowLocal, so a caller may pass its own clock or none.
EventLog::EventLog(Clock clock) : clock_(clock ? std::move(clock) : Clock(platform::NowLocal)) {}

void EventLog::LogEvent(const std::string& english, const std::string& chinese) {
    const platform::LocalTime now = clock_();
    const std::string time = FormatEventTime(now);
    englishEvents_.push_back({time, english});
    chineseEvents_.push_back({time, chinese});
    journal_.push_back({FormatEventDate(now), time, english, chinese});
}

void EventLog::Clear() {
    englishEvents_.clear();
    chineseEvents_.clear();
}

const std::vector<EventEntry>& EventLog::EventsFor(const std::string& language) const {
    // Only the exact string "Chinese" selects the Chinese list; any other language gets the
    // English one.
    return language == "Chinese" ? chineseEvents_ : englishEvents_;
}

}  // namespace kelvora
