#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/process.h"

namespace kelvora {

// One line of the on-screen event list.
struct EventEntry {
    std::string time;  // "%02d:%02d:%02d", local 24-hour clock
    std::string text;
    bool operator==(const EventEntry&) const = default;
};

// "%02d:%02d:%02d" of the hour, minute and second.
std::string FormatEventTime(const platform::LocalTime& t);

// Every outcome the user sees, kept in English and in Chinese side by side:
// entry i of one list is the translation of entry i of the other, so a
// language switch shows the whole history in the new language. Touched on the
// user-interface thread only.
class EventLog {
public:
    using Clock = std::function<platform::LocalTime()>;
    explicit EventLog(Clock clock = platform::NowLocal);

    // Reads the clock once and appends one entry with that time to each list.
    void LogEvent(const std::string& english, const std::string& chinese);
    // Empties both lists (the Clear Log button).
    void Clear();

    const std::vector<EventEntry>& englishEvents() const { return englishEvents_; }
    const std::vector<EventEntry>& chineseEvents() const { return chineseEvents_; }
    // The list the event list shows: the Chinese one for exactly "Chinese",
    // the English one for English and every other language.
    const std::vector<EventEntry>& EventsFor(const std::string& language) const;

private:
    Clock clock_;
    std::vector<EventEntry> englishEvents_;
    std::vector<EventEntry> chineseEvents_;
};

}  // namespace kelvora
