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
// "%04d-%02d-%02d" of the year, month and day.
std::string FormatEventDate(const platform::LocalTime& t);

// One event of the run as the journal keeps it: both texts, the day and the
// time the list showed.
struct JournalEntry {
    std::string date;  // "%04d-%02d-%02d", local
    std::string time;  // "%02d:%02d:%02d", the same text the event list shows
    std::string english, chinese;
    bool operator==(const JournalEntry&) const = default;
};

// A journal in one language, each entry's time "date time" (a run may pass
// midnight): the support bundle's event files and the report's appendix.
std::vector<EventEntry> JournalIn(const std::vector<JournalEntry>& journal, bool chinese);

// Every outcome the user sees, kept in English and in Chinese side by side:
// entry i of one list is the translation of entry i of the other, so a
// language switch shows the whole history in the new language. Touched on the
// user-interface thread only.
class EventLog {
public:
    using Clock = std::function<platform::LocalTime()>;
    explicit EventLog(Clock clock = platform::NowLocal);

    // Reads the clock once and appends one entry with that time to each list
    // and to the journal.
    void LogEvent(const std::string& english, const std::string& chinese);
    // Empties both lists (the Clear Log button, the reconnect rule); the
    // journal keeps every event.
    void Clear();

    const std::vector<EventEntry>& englishEvents() const { return englishEvents_; }
    const std::vector<EventEntry>& chineseEvents() const { return chineseEvents_; }
    // The list the event list shows: the Chinese one for exactly "Chinese",
    // the English one for English and every other language.
    const std::vector<EventEntry>& EventsFor(const std::string& language) const;
    // Every event of the run, in order, whatever the lists were emptied of
    // since: what the support bundle and the commissioning report hold.
    const std::vector<JournalEntry>& Journal() const { return journal_; }

private:
    Clock clock_;
    std::vector<EventEntry> englishEvents_;
    std::vector<EventEntry> chineseEvents_;
    std::vector<JournalEntry> journal_;
};

}  // namespace kelvora
