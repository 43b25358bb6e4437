#include "log/event_log.h"

#include <cstdio>

namespace kelvora {

std::string FormatEventTime(const platform::LocalTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return buf;
}

EventLog::EventLog(Clock clock) : clock_(clock ? std::move(clock) : Clock(platform::NowLocal)) {}

void EventLog::LogEvent(const std::string& english, const std::string& chinese) {
    const std::string time = FormatEventTime(clock_());
    englishEvents_.push_back({time, english});
    chineseEvents_.push_back({time, chinese});
}

void EventLog::Clear() {
    englishEvents_.clear();
    chineseEvents_.clear();
}

const std::vector<EventEntry>& EventLog::EventsFor(const std::string& language) const {
    return language == "Chinese" ? chineseEvents_ : englishEvents_;
}

}  // namespace kelvora
