// The link health presenter both windows draw: counter rows, the test's
// start rules and texts, its reports through the dispatcher, and the bundle.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/AppContext.h"
#include "pages/main/LinkHealthPresenter.h"
#include "support/FakePageView.h"
#include "support/event_texts.h"
#include "support/fast_link.h"
#include "support/temp_dir.h"

namespace kelvora {
namespace {

using Clock = std::chrono::system_clock;

// 2026-12-14 07:05:07 UTC.
Clock::time_point Moment(int64_t secondsSinceEpoch) {
    // Turns seconds since the epoch into a system_clock time point. No time zone applies until the
    // presenter formats it.
    return Clock::time_point(std::chrono::seconds(secondsSinceEpoch));
}
// The fixed instant that every time text below is derived from, shifted by the zone under test.
constexpr int64_t kDecember14 = 1797231907;

// The process's time zone for one test.
class TimeZone {
public:
    // Sets TZ for the whole process and calls tzset so local-time conversions use it at once. Any
    // previous value is saved for the destructor.
    explicit TimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    // Restores the earlier TZ, or unsets it if there was none, then calls tzset again so later
    // code sees the original zone.
    ~TimeZone() {
        if (old_)
            setenv("TZ", old_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Left empty when TZ was unset on entry, which tells the destructor to unset rather than
    // restore.
    std::optional<std::string> old_;
};

// dispatcher is declared before link because link's initialiser takes its address. context is
// filled in SetUp from app, link and dispatcher.
struct LinkHealthPresenterTest : ::testing::Test {
    test::TempDir program;
    AppContext app;
    test::FakeDispatcher dispatcher;
    test::SimSession link{0, &dispatcher};
    PageContext context;
    // Counts calls of the change callback that Make installs, to check how often a view would be
    // told to redraw.
    int told = 0;

    void SetUp() override {
        std::filesystem::create_directory(program.File("Language"));
        // A minimal English language file holding only the strings these tests read. %1 to %5 are
        // positional placeholders, and the \n escape becomes a real line break in the bundle
        // messages checked later.
        test::WriteFile(program.File("Language/English.ini"),
                        "[Setting]\nLanguage=English\n[String]\n"
                        "IDC_LINK_TEST_COUNT=Queries\n"
                        "IDC_LINK_TEST_SPACING=Spacing (ms):\n"
                        "IDC_LINK_NOT_CONNECTED=not connected\n"
                        "IDC_LINK_TEST_RESULT=%1 of %2 answered (%3 refused), %4 lost (%5 %)\n"
                        "IDC_LINK_TEST_RTT=Round trip: min %1, median %2, 95% %3, max %4 ms\n"
                        "IDC_LINK_TEST_CANCELLED=Cancelled.\n"
                        "MSG_NUMBER_REFUSED=%s: not a number, or beyond what the field takes!\n"
                        "MSG_LINK_TEST_BUSY=busy\n"
                        "MSG_LINK_TEST_NOT_CONNECTED=The logger is not connected.\n"
                        "MSG_LINK_BUNDLE_SAVED=Support bundle saved:\\n%1\n"
                        "MSG_LINK_BUNDLE_FAILED=The support bundle could not be written:\\n%1\n");
        app.SetProgramDirectory(program.path());
        app.SelectLanguage("English");
        context.app = &app;
        context.session = link.session.get();
        context.dispatcher = &dispatcher;
    }
    // Builds a presenter on the fixture context with an empty snapshot provider and wires its
    // change callback to told.
    std::unique_ptr<LinkHealthPresenter> Make() {
        auto p = std::make_unique<LinkHealthPresenter>(context, SnapshotProvider{}, "Test kit");
        p->SetChanged([this] { ++told; });
        return p;
    }
    // Runs posted reports until the test's result is shown.
    bool Finish(LinkHealthPresenter& p) {
        // The worker's reports are posted to the fake dispatcher and run only when Pump is called
        // here. The loop pumps until TestRunning turns false, and callers assert on the returned
        // value.
        return test::WaitUntil([&] {
            dispatcher.Pump();
            return !p.TestRunning();
        });
    }
};

TEST_F(LinkHealthPresenterTest, CounterRowsHaveKeysAndValueTexts) {
    // In POSIX TZ syntax, UTC-2 is two hours east of UTC, so local times read two hours later.
    const TimeZone zone("UTC-2");  // two hours ahead
    LinkCounterSnapshot s;
    s.connectedSince = Moment(kDecember14);
    s.reconnects = 3;
    s.requestsSent = 120;
    s.answers[static_cast<size_t>(LinkOutcome::kOk)] = 110;
    s.answers[static_cast<size_t>(LinkOutcome::kLinkLost)] = 2;
    s.lastRoundTripMs = 4.25;
    s.medianRoundTripMs = 3.0;
    s.p95RoundTripMs = 12.96;
    auto rows = LinkHealthPresenter::CounterTexts(s, "offline");
    ASSERT_EQ(rows.size(), static_cast<size_t>(LinkHealthPresenter::kCounterRows));
    EXPECT_EQ(rows[LinkHealthPresenter::kConnectedSince], "2026-12-14 09:05:07");
    EXPECT_EQ(rows[LinkHealthPresenter::kReconnects], "3");
    EXPECT_EQ(rows[LinkHealthPresenter::kRequestsSent], "120");
    EXPECT_EQ(rows[LinkHealthPresenter::kAnswersFirst], "110");
    EXPECT_EQ(rows[LinkHealthPresenter::kAnswersFirst + static_cast<int>(LinkOutcome::kLinkLost)], "2");
    // The round-trip row shows last, median and 95th percentile to one decimal: 4.25 shows as 4.2
    // and 12.96 as 13.0.
    EXPECT_EQ(rows[LinkHealthPresenter::kRoundTrip], "4.2 / 3.0 / 13.0 ms");

    // A default snapshot has no connection time and no round trips. The connected row shows the
    // text passed in, and each round-trip value shows a dash.
    rows = LinkHealthPresenter::CounterTexts(LinkCounterSnapshot{}, "offline");
    EXPECT_EQ(rows[LinkHealthPresenter::kConnectedSince], "offline");
    EXPECT_EQ(rows[LinkHealthPresenter::kRoundTrip], "- / - / - ms");

    // Every row has a key of its own; the outcomes' rows follow LinkOutcome.
    std::set<std::string> keys;
    for (int row = 0; row < LinkHealthPresenter::kCounterRows; ++row) keys.insert(LinkHealthPresenter::CounterKey(row));
    // A set as large as the row count means no two rows share a key.
    EXPECT_EQ(keys.size(), static_cast<size_t>(LinkHealthPresenter::kCounterRows));
    EXPECT_EQ(keys.count(""), 0u);
    // The answer rows start at kAnswersFirst and follow LinkOutcome's order, so adding an
    // outcome's value selects its row.
    EXPECT_STREQ(
        LinkHealthPresenter::CounterKey(LinkHealthPresenter::kAnswersFirst + static_cast<int>(LinkOutcome::kRefused)),
        "IDC_LINK_REFUSED");
}

TEST_F(LinkHealthPresenterTest, LocalTimesCrossDaysAndNameTheBundle) {
    {
        const TimeZone zone("EST5");  // five hours behind: the day before
        LinkCounterSnapshot s;
        // Eight hours before the fixed instant, in a zone five hours behind UTC, is thirteen hours
        // back in all, which crosses into the previous day.
        s.connectedSince = Moment(kDecember14 - 8 * 3600);
        EXPECT_EQ(LinkHealthPresenter::CounterTexts(s, "")[LinkHealthPresenter::kConnectedSince],
                  "2026-12-13 18:05:07");
        // The bundle name also uses local time: five hours behind UTC here and two hours ahead
        // below, so the names differ by seven hours (020507 against 090507).
        EXPECT_EQ(LinkHealthPresenter::DefaultBundleName(Moment(kDecember14)), "kelvora-support-20261214-020507.zip");
    }
    // This is declared after the inner block closes, so the first zone has already restored TZ
    // before this one saves it.
    const TimeZone zone("UTC-2");
    EXPECT_EQ(LinkHealthPresenter::DefaultBundleName(Moment(kDecember14)), "kelvora-support-20261214-090507.zip");
}

TEST_F(LinkHealthPresenterTest, TypedOptionsOutOfRangeAreRefusedNamingTheFieldAndNothingStarts) {
    ASSERT_TRUE(link.Connect());
    auto p = Make();
    // Both refusals come from MSG_NUMBER_REFUSED, with %s replaced by the field's label from the
    // language file.
    const std::string queries = "Queries: not a number, or beyond what the field takes!";
    const std::string spacing = "Spacing (ms): not a number, or beyond what the field takes!";
    const struct {
        const char *count, *spacing;
        std::string refusal;
    } cases[] = {
        {"abc", "500", queries}, {"", "500", queries},  {"0", "0", queries},     {"1001", "0", queries},
        {"0x10", "0", queries},  {"2.5", "0", queries}, {"5", "60001", spacing}, {"5", "-1", spacing},
        {"5", "1e3", spacing},   {"abc", "x", queries},  // the first refused is named
    };
    // A refused pair must leave no test running, no result text, no change notice and no query
    // sent.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.count) + " / " + c.spacing);
        const uint64_t sent = link.session->CounterSnapshot().requestsSent;
        // The count is checked before the spacing, so in the last case, where both are bad, only
        // Queries is named.
        EXPECT_EQ(p->StartTest(c.count, c.spacing), c.refusal);
        EXPECT_FALSE(p->TestRunning());
        EXPECT_EQ(p->ResultText(), "");
        EXPECT_EQ(told, 0);
        dispatcher.Pump();
        // One extra request is tolerated because a keep-alive may go out while pumping.
        EXPECT_LE(link.session->CounterSnapshot().requestsSent, sent + 1);  // a keep-alive at most
    }
    // The edges of the ranges are taken, blanks around them too.
    EXPECT_EQ(p->StartTest(" 1 ", "60000"), "");
    EXPECT_TRUE(p->TestRunning());
    EXPECT_EQ(p->ProgressTotal(), 1);
    // The test is cancelled and awaited so the worker has stopped before the fixture's session and
    // dispatcher are destroyed.
    p->CancelTest();
    ASSERT_TRUE(Finish(*p));
}

TEST_F(LinkHealthPresenterTest, ATestThatCannotStartSaysWhy) {
    auto p = Make();  // never connected
    EXPECT_TRUE(p->CanTest());
    // An empty return means nothing typed was refused. The not-connected reason goes to the result
    // text instead, with one change notice.
    EXPECT_EQ(p->StartTest("5", "0"), "");
    EXPECT_FALSE(p->TestRunning());
    EXPECT_EQ(p->ResultText(), "The logger is not connected.");
    EXPECT_EQ(told, 1);
    // Without a dispatcher the worker could not report: no test at all.
    context.dispatcher = nullptr;
    LinkHealthPresenter without(context, {}, "");
    // With no dispatcher the presenter offers no test, and StartTest leaves no result text.
    EXPECT_FALSE(without.CanTest());
    EXPECT_EQ(without.StartTest("5", "0"), "");
    EXPECT_EQ(without.ResultText(), "");
}

TEST_F(LinkHealthPresenterTest, TestReportsProgressResultAndItsEventPair) {
    ASSERT_TRUE(link.Connect());
    // The injected fault makes one query refused. It shows as "(1 refused)" while all 5 still
    // count as answered.
    link.sim.InjectFault(9, sim::Fault::Refuse(1));
    auto p = Make();
    ASSERT_EQ(p->StartTest("5", "0"), "");
    EXPECT_TRUE(p->TestRunning());
    EXPECT_EQ(p->ProgressDone(), 0);
    EXPECT_EQ(p->ProgressTotal(), 5);
    ASSERT_TRUE(Finish(*p));
    EXPECT_EQ(p->ProgressDone(), 5);
    // Told at the start, after each query and with the result.
    EXPECT_EQ(told, 1 + 5 + 1);
    const std::string result = p->ResultText();
    // Only the first line is compared exactly, because the round-trip numbers depend on real
    // timing.
    EXPECT_EQ(result.substr(0, result.find('\n')), "5 of 5 answered (1 refused), 0 lost (0.0 %)");
    EXPECT_NE(result.find("\nRound trip: min "), std::string::npos) << result;
    EXPECT_EQ(result.find("Cancelled."), std::string::npos);
    EXPECT_EQ(p->CounterValues()[LinkHealthPresenter::kAnswersFirst + static_cast<int>(LinkOutcome::kRefused)], "1");
    // The finished test logs a pair of events, one English and one Chinese, with matching counts.
    EXPECT_EQ(test::EnglishEventTexts(app).back(), "Communication test: 5 of 5 answered, 0 lost (0.0%)!");
    EXPECT_EQ(test::ChineseEventTexts(app).back(), "通讯测试：5次中5次应答，丢失0次(0.0%)!");
}

TEST_F(LinkHealthPresenterTest, ResultTextsOfACancelledLossyTest) {
    auto p = Make();
    // The result is built directly with no run. Only 4 of 20 queries were done before cancelling,
    // and the loss uses done: 1 of 4 is 25.0 %.
    CommTestResult r;
    r.requested = 20;
    r.done = 4;
    r.cancelled = true;
    r.outcomes[static_cast<size_t>(LinkOutcome::kOk)] = 3;
    r.outcomes[static_cast<size_t>(LinkOutcome::kTimedOut)] = 1;
    // For three round trips, min is 2.0, max is 9.0 and the median is the middle value 4.0. The
    // 95% value shows as 9.0.
    r.roundTripsMs = {2.0, 4.0, 9.0};
    EXPECT_EQ(p->ResultTextOf(r),
              "3 of 4 answered (0 refused), 1 lost (25.0 %)\n"
              "Round trip: min 2.0, median 4.0, 95% 9.0, max 9.0 ms\nCancelled.");
    const auto [english, chinese] = LinkHealthPresenter::ResultEvents(r);
    EXPECT_EQ(english, "Communication test: 3 of 4 answered, 1 lost (25.0%)!");
    EXPECT_EQ(chinese, "通讯测试：4次中3次应答，丢失1次(25.0%)!");
    // Positions, as the Chinese text orders them; a value is never read again.
    EXPECT_EQ(LinkHealthPresenter::Fill("%2次中%1次 %3 %9", {"a%2", "b"}), "b次中a%2次 %3 %9");
}

TEST_F(LinkHealthPresenterTest, ReportsPostedAfterThePresenterIsGoneDoNothing) {
    ASSERT_TRUE(link.Connect());
    auto p = Make();
    ASSERT_EQ(p->StartTest("3", "0"), "");
    // Events are counted before the presenter goes, to show that its late reports add none.
    const size_t events = app.englishEvents().size();
    p.reset();  // the worker is stopped; its posts may be queued
    // Pumping runs whatever the worker posted before it stopped. Those posts must find the
    // presenter gone and do nothing.
    dispatcher.Pump();
    EXPECT_EQ(app.englishEvents().size(), events);
}

TEST_F(LinkHealthPresenterTest, BundleOutcomesAndTheirEventPairs) {
    auto p = Make();
    const std::string path = program.File("bundle.zip");
    // SaveBundle returns a flag and a message already filled from the language file, and it also
    // logs an event pair.
    const auto saved = p->SaveBundle(path);
    EXPECT_TRUE(saved.saved);
    EXPECT_EQ(saved.message, "Support bundle saved:\n" + path);
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
    EXPECT_EQ(test::EnglishEventTexts(app).back(), "Support bundle saved!");
    EXPECT_EQ(test::ChineseEventTexts(app).back(), "支持信息包已保存!");

    // The parent directory does not exist, so the write fails and the message names the path.
    const auto failed = p->SaveBundle(program.File("missing/bundle.zip"));
    EXPECT_FALSE(failed.saved);
    // rfind at position 0 checks that the message begins with the failure text.
    EXPECT_EQ(failed.message.rfind("The support bundle could not be written:\n", 0), 0u) << failed.message;
    EXPECT_NE(failed.message.find("missing/bundle.zip"), std::string::npos) << failed.message;
    EXPECT_EQ(test::EnglishEventTexts(app).back(), "Support bundle unsuccessfully!");
    EXPECT_EQ(test::ChineseEventTexts(app).back(), "支持信息包保存失败!");
}

}  // namespace
}  // namespace kelvora
