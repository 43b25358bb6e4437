/*
 * Checks that the event log reads its injected clock once per event and files each event in an
 * English and a Chinese list under the same stamp. It checks that EventsFor picks the Chinese list
 * only for the exact name "Chinese". It checks that Clear empties both visible lists while the
 * journal keeps every event with its date. It checks that the default clock is the local time.
 * ScriptedClock feeds the clock, and the callable it returns must not outlive it.
 */
#include "log/event_log.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvora {
namespace {

// Builds a local time on a fixed date where only hour, minute and second vary. The expected stamps
// are those three as zero-padded HH:MM:SS, so At(7, 5, 9) gives "07:05:09".
platform::LocalTime At(int hour, int minute, int second) {
    return platform::LocalTime{2024, 5, 6, hour, minute, second, 999, 1};
}

// A clock that hands out the given times one per call and counts the calls.
struct ScriptedClock {
    std::vector<platform::LocalTime> times;
    // Incremented on each clock read so tests can assert how many reads happened. Reading past the
    // end of times makes at() throw.
    size_t calls = 0;
    EventLog::Clock Fn() {
        // The lambda captures this, so the ScriptedClock must outlive the EventLog that holds the
        // returned callable.
        return [this] { return times.at(calls++); };
    }
};

TEST(EventLog, EachEventReadsTheClockOnceForBothLists) {
    // Three times are scripted but only two events are logged, so the third stays unread if each
    // event reads the clock once.
    ScriptedClock clock{{At(7, 5, 9), At(23, 59, 59), At(0, 0, 0)}};
    EventLog log(clock.Fn());
    log.LogEvent("Set Active Power Successfully!", "设置有功功率成功!");
    log.LogEvent("Set Time Successfully!", "设置时间成功!");
    EXPECT_EQ(clock.calls, 2u);
    EXPECT_EQ(log.englishEvents(), (std::vector<EventEntry>{{"07:05:09", "Set Active Power Successfully!"},
                                                            {"23:59:59", "Set Time Successfully!"}}));
    EXPECT_EQ(log.chineseEvents(),
              (std::vector<EventEntry>{{"07:05:09", "设置有功功率成功!"}, {"23:59:59", "设置时间成功!"}}));
}

TEST(EventLog, EventsInOneSecondKeepTheirOrder) {
    // Both events get the same second, so the lists must keep insertion order rather than sort by
    // stamp.
    ScriptedClock clock{{At(12, 0, 1), At(12, 0, 1)}};
    EventLog log(clock.Fn());
    log.LogEvent("first", "一");
    log.LogEvent("second", "二");
    ASSERT_EQ(log.englishEvents().size(), 2u);
    EXPECT_EQ(log.englishEvents()[0], (EventEntry{"12:00:01", "first"}));
    EXPECT_EQ(log.englishEvents()[1], (EventEntry{"12:00:01", "second"}));
    EXPECT_EQ(log.chineseEvents()[1], (EventEntry{"12:00:01", "二"}));
}

TEST(EventLog, OnlyChineseShowsTheChineseList) {
    // A lambda clock that returns the same time on every call, for tests that do not count reads.
    EventLog log([] { return At(1, 2, 3); });
    log.LogEvent("english", "中文");
    const struct {
        const char* language;
        const char* shown;
    } cases[] = {
        {"Chinese", "中文"}, {"English", "english"}, {"French", "english"}, {"chinese", "english"}, {"", "english"},
    };
    // Only the exact string "Chinese" selects the Chinese list. Lowercase "chinese", other
    // languages and the empty name all fall back to English.
    for (const auto& c : cases) {
        const auto& list = log.EventsFor(c.language);
        ASSERT_EQ(list.size(), 1u) << c.language;
        EXPECT_EQ(list[0].text, c.shown) << c.language;
    }
}

TEST(EventLog, ClearEmptiesBothListsAndLoggingGoesOn) {
    EventLog log([] { return At(9, 30, 0); });
    for (int i = 0; i < 3; ++i) log.LogEvent("e", "c");
    // Clear runs after three events, so both lists must go from three entries to none.
    log.Clear();
    EXPECT_TRUE(log.englishEvents().empty());
    EXPECT_TRUE(log.chineseEvents().empty());
    log.LogEvent("after", "之后");
    EXPECT_EQ(log.englishEvents(), (std::vector<EventEntry>{{"09:30:00", "after"}}));
    EXPECT_EQ(log.chineseEvents(), (std::vector<EventEntry>{{"09:30:00", "之后"}}));
}

// The list is what the user sees and may be emptied (Clear Log, a
// reconnect); the journal keeps every event of the run for the support
// bundle and the report, in both languages, with its day.
TEST(EventLog, TheJournalKeepsEveryEventThroughClears) {
    // The first event falls on the day before the other two, so the journal's date is checked
    // across midnight.
    ScriptedClock clock{{{2024, 5, 6, 23, 59, 58, 0, 1}, {2024, 5, 7, 0, 0, 3, 0, 2}, {2024, 5, 7, 0, 1, 0, 0, 2}}};
    EventLog log(clock.Fn());
    log.LogEvent("DataLogger connection lost (poll), reconnecting...", "DataLogger连接断开(轮询)，正在重连...");
    log.LogEvent("DataLogger connected again.", "DataLogger已重新连接。");
    log.Clear();
    log.LogEvent("Set Time Successfully!", "设置时间成功!");
    EXPECT_EQ(log.englishEvents(), (std::vector<EventEntry>{{"00:01:00", "Set Time Successfully!"}}));
    ASSERT_EQ(log.Journal().size(), 3u);
    EXPECT_EQ(log.Journal()[0],
              (JournalEntry{"2024-05-06", "23:59:58", "DataLogger connection lost (poll), reconnecting...",
                            "DataLogger连接断开(轮询)，正在重连..."}));
    // JournalIn renders the journal in one language and joins date and time into one stamp. false
    // picks English and true picks Chinese.
    EXPECT_EQ(JournalIn(log.Journal(), false)[1], (EventEntry{"2024-05-07 00:00:03", "DataLogger connected again."}));
    EXPECT_EQ(JournalIn(log.Journal(), true)[2], (EventEntry{"2024-05-07 00:01:00", "设置时间成功!"}));
    // Three reads for three events, so Clear itself does not read the clock.
    EXPECT_EQ(clock.calls, 3u);
}

TEST(EventLog, DefaultClockIsTheLocalTime) {
    EventLog log;
    platform::LocalTime before = platform::NowLocal();
    log.LogEvent("now", "现在");
    platform::LocalTime after = platform::NowLocal();
    const std::string& t = log.englishEvents().at(0).time;
    // Comparing against readings taken just before and just after the call allows the second to
    // tick over while LogEvent runs.
    EXPECT_TRUE(t == FormatEventTime(before) || t == FormatEventTime(after)) << t;
}

}  // namespace
}  // namespace kelvora
