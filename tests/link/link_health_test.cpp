// The session's link counters against the simulator's faults, and the
// communication test's figures, refusal and cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "link/CommunicationTest.h"
#include "link/LinkCounters.h"
#include "link/TarnDataLog.h"
#include "link/function_codes.h"
#include "log/diag_log.h"
#include "sim/LoggerSimulator.h"
#include "support/fast_link.h"
#include "support/temp_dir.h"

namespace kelvora {
namespace {

using namespace std::chrono_literals;
using sim::Fault;

// Function codes used to aim faults at one query and to count, in the simulator's request log, how
// often that query arrived.
constexpr uint8_t kNetworkQuery = 31;  // GetNetworkSettings
constexpr uint8_t kVersionQuery = 9;   // GetLoggerVersion, the keep-alive's poll

// No keep-alive poll once connected: every exchange of a test is its own.
LinkTiming QuietTiming() {
    LinkTiming t = test::FastTiming();
    // An hour between keep-alive polls is far longer than any test here, so no poll adds a version
    // query to the request log or an answer to the counters.
    t.pollPeriodMs = 3600000;
    return t;
}

// Each test gets a session connected over loopback to a fresh simulator, with the diagnostic log
// in a temporary directory. SetUp waits for the connection and for one answered exchange, then
// empties the simulator's request log, so counters and request counts taken later reflect only the
// test's own exchanges. A failed ASSERT in SetUp stops the test before its body runs.
class LinkHealth : public ::testing::Test {
protected:
    void SetUp() override {
        diaglog::Redirect(dir.File("health.log"));
        ASSERT_EQ(logger.Start(), 0);
        session = std::make_unique<TarnDataLog>(QuietTiming());
        session->SetIpAddress("127.0.0.1");
        session->SetPort(logger.Port());
        // The connection is made in the background by the scan thread, so SetUp polls the state
        // instead of assuming it is connected once this returns.
        session->StartScanThread();
        ASSERT_TRUE(Connected());
        // The start-up's last answer is in before a test begins.
        ASSERT_EQ(session->GetLoggerVersion(), 0);
        // Start-up queries would otherwise be counted by RequestsOf; the request checks in each
        // test count from here on.
        logger.ClearRequests();
    }
    void TearDown() override {
        // The session is shut down before the simulator stops, and the log is redirected to an
        // empty path last.
        session->Shutdown();
        logger.Stop();
        diaglog::Redirect("");
    }
    bool Connected() {
        return test::WaitUntil([&] { return session->GetConnectionState() == kConnected; });
    }
    // Connected again after a lost link, on a new connection of the simulator.
    bool ConnectedAgain(int connectionsBefore) {
        return logger.WaitForConnections(connectionsBefore + 1, 10s) &&
               test::WaitUntil([&] { return session->CounterSnapshot().connectedSince.has_value(); });
    }

    test::TempDir dir;
    sim::LoggerSimulator logger;
    std::unique_ptr<TarnDataLog> session;
};

// Each matching request adds the bool as 1, and every other request adds 0.
size_t RequestsOf(const sim::LoggerSimulator& logger, uint8_t function) {
    size_t n = 0;
    for (const sim::SimRequest& r : logger.Requests()) n += r.function == function;
    return n;
}

// Answers are running totals, so the difference between two snapshots is what happened between
// them. The subtraction is unsigned, so `after` must be the later snapshot.
uint64_t Delta(const LinkCounterSnapshot& after, const LinkCounterSnapshot& before, LinkOutcome o) {
    return after.Answers(o) - before.Answers(o);
}

// One fault scenario. `inject` is applied to the simulator just before a single GetNetworkSettings
// call. `moved` lists the outcomes expected to rise by exactly one. `linkLost` marks faults that
// drop the connection, where the test waits for the reconnect and expects the start-up to repeat
// the network query.
struct CounterRow {
    const char* name;
    std::function<void(sim::LoggerSimulator&)> inject;
    std::vector<LinkOutcome> moved;  // each by exactly one; the other failure counters stay
    bool linkLost;
};

// Lets gtest print a row by its name in failure messages, instead of dumping the struct's bytes.
void PrintTo(const CounterRow& row, std::ostream* os) { *os << row.name; }

class CounterRows : public LinkHealth, public ::testing::WithParamInterface<CounterRow> {};

std::vector<CounterRow> Rows() {
    // Builds an injector that puts the fault on the network query only, so the start-up of a new
    // link and the other queries are not touched.
    auto fault = [](Fault f) { return [f](sim::LoggerSimulator& s) { s.InjectFault(kNetworkQuery, f); }; };
    using O = LinkOutcome;
    return {
        {"Answered", [](sim::LoggerSimulator&) {}, {O::kOk}, false},
        {"Refused", fault(Fault::Refuse(1)), {O::kRefused}, false},
        {"BadChecksum", fault(Fault::BadChecksum(1)), {O::kChecksumError}, false},
        {"NoAnswer", fault(Fault::NoAnswer(1)), {O::kTimedOut}, false},
        {"StaleFrameFirst", fault(Fault::StaleFirst(sim::RefusalFrame(52), 1)), {O::kStaleDiscarded, O::kOk}, false},
        {"ShortAnswer",
         [](sim::LoggerSimulator& s) {
             // The handler answers with an empty payload. It is well framed but too short, so it
             // is counted as malformed rather than ok.
             s.ReplaceHandler(kNetworkQuery, [](sim::HandlerContext& ctx) { ctx.ReplyPayload({}); });
         },
         {O::kMalformed},
         false},
        {"Closed", fault(Fault::Close(1)), {O::kLinkLost}, true},
        {"Reset", fault(Fault::Reset(1)), {O::kLinkLost}, true},
        {"Oversized", fault(Fault::Oversized(3000, 1)), {O::kLinkLost}, true},
        {"CutAfter5Bytes", fault(Fault::Truncated(5, 1)), {O::kLinkLost}, true},
    };
}

TEST_P(CounterRows, EachOutcomeCountedOncePerExchange) {
    const CounterRow& row = GetParam();
    // The connection count is taken before the fault, so that ConnectedAgain can wait for exactly
    // one new connection.
    const int connections = logger.Connections();
    const LinkCounterSnapshot before = session->CounterSnapshot();
    row.inject(logger);
    session->GetNetworkSettings();
    if (row.linkLost) {
        // For faults that drop the link, the after-snapshot is taken only once the session is
        // back. This ensures the reconnect and the start-up answers are already in the counters.
        ASSERT_TRUE(ConnectedAgain(connections));
    }
    const LinkCounterSnapshot after = session->CounterSnapshot();

    for (size_t i = 0; i < kLinkOutcomeCount; ++i) {
        const auto o = static_cast<LinkOutcome>(i);
        const bool moves = std::find(row.moved.begin(), row.moved.end(), o) != row.moved.end();
        if (moves) {
            EXPECT_EQ(Delta(after, before, o), 1u) << LinkOutcomeName(o);
        } else if (o != LinkOutcome::kOk) {  // a new link's start-up answers are good ones
            EXPECT_EQ(Delta(after, before, o), 0u) << LinkOutcomeName(o);
        }
    }
    if (!row.linkLost) {
        // Exactly one request is sent only when the link survives; a reconnect's start-up sends
        // more requests, so that case checks the reconnect count instead.
        EXPECT_EQ(after.requestsSent - before.requestsSent, 1u);
        EXPECT_EQ(after.reconnects, before.reconnects);
    } else {
        EXPECT_EQ(after.reconnects - before.reconnects, 1u);
    }
    // Nothing of the counting travels: the logger saw the one query (and a new link's start-up).
    EXPECT_EQ(RequestsOf(logger, kNetworkQuery), row.linkLost ? 2u : 1u);
}

std::string RowName(const ::testing::TestParamInfo<CounterRow>& row) { return row.param.name; }

// One test instance per row, named by RowName. The row names contain only letters and digits, as
// gtest requires for test name suffixes.
INSTANTIATE_TEST_SUITE_P(Faults, CounterRows, ::testing::ValuesIn(Rows()), RowName);

TEST_F(LinkHealth, ReconnectCountedOnceHoweverManyAttemptsItTakes) {
    const LinkCounterSnapshot before = session->CounterSnapshot();
    ASSERT_TRUE(before.connectedSince.has_value());
    EXPECT_EQ(before.reconnects, 0u);
    // The identification of the next three links fails: three more attempts.
    logger.InjectFault(0, Fault::Close(3));
    // The version poll itself closes the link, so GetLoggerVersion fails and starts the outage.
    logger.InjectFault(kVersionQuery, Fault::Close(1));
    const int connections = logger.Connections();
    EXPECT_NE(session->GetLoggerVersion(), 0);
    // There are four new connections: three whose identification is closed, and the fourth that
    // stays up.
    ASSERT_TRUE(logger.WaitForConnections(connections + 4, 10s));
    ASSERT_TRUE(ConnectedAgain(connections + 3));
    const LinkCounterSnapshot after = session->CounterSnapshot();
    // The three failed attempts never reached a connected state, so only the final change to
    // connected counts as a reconnect.
    EXPECT_EQ(after.reconnects, 1u);
    EXPECT_GE(*after.connectedSince, *before.connectedSince);
    EXPECT_EQ(Delta(after, before, LinkOutcome::kLinkLost), 4u);  // the poll and the three identifications
}

// While the link is down the pages' requests are not sent: one outage is
// one "link lost" (the exchange that found the link gone), however many
// requests are tried before the logger is back.
TEST_F(LinkHealth, OneOutageCountsOneLinkLost) {
    const LinkCounterSnapshot before = session->CounterSnapshot();
    // With the simulator stopped, the next exchange finds the connection closed. That exchange
    // alone counts as link lost.
    logger.Stop();
    EXPECT_NE(session->GetNetworkSettings(), 0);  // finds the link closed
    ASSERT_TRUE(test::WaitUntil([&] { return session->GetConnectionState() == kDisconnected; }));
    const LinkCounterSnapshot down = session->CounterSnapshot();
    // While the state is disconnected these calls fail without sending, so neither requestsSent
    // nor any answer counter moves past the `down` snapshot.
    for (int i = 0; i < 5; ++i) EXPECT_NE(session->GetNetworkSettings(), 0);
    const LinkCounterSnapshot after = session->CounterSnapshot();
    EXPECT_EQ(Delta(after, before, LinkOutcome::kLinkLost), 1u);
    EXPECT_EQ(after.requestsSent, down.requestsSent);
    for (size_t i = 0; i < kLinkOutcomeCount; ++i)
        EXPECT_EQ(after.answers[i], down.answers[i]) << LinkOutcomeName(static_cast<LinkOutcome>(i));
}

TEST(LinkCountersUnit, RoundTripFiguresOverTheLastHundred) {
    LinkCounters c;
    // Round trips of 1 to 150 ms are counted. The window of 100 keeps 51 to 150. The median is
    // then the mean of 100 and 101, which is 100.5. The 95th sorted sample is 51 + 94 = 145, and
    // the last sample is 150.
    for (int i = 1; i <= 150; ++i) c.Count(LinkOutcome::kOk, i);  // the window keeps 51..150
    // An outcome without a round trip raises its answer count but adds no sample, so the window
    // and the last round trip stay as they were.
    c.Count(LinkOutcome::kTimedOut);                              // no round trip
    const LinkCounterSnapshot s = c.Snapshot();
    EXPECT_EQ(s.roundTripSamples, 100u);
    EXPECT_EQ(s.lastRoundTripMs, 150.0);
    EXPECT_EQ(s.medianRoundTripMs, 100.5);
    EXPECT_EQ(s.p95RoundTripMs, 145.0);
    EXPECT_EQ(s.Answers(LinkOutcome::kOk), 150u);
    EXPECT_EQ(s.Answers(LinkOutcome::kTimedOut), 1u);
}

TEST(LinkCountersUnit, OnlyAChangeToConnectedAfterTheFirstIsAReconnect) {
    LinkCounters c;
    // The first change to connected starts the link. Repeating Connected without a Disconnected in
    // between is no change and counts nothing.
    c.Connected();
    c.Connected();  // no change
    EXPECT_EQ(c.Snapshot().reconnects, 0u);
    c.Disconnected();
    EXPECT_FALSE(c.Snapshot().connectedSince.has_value());
    c.Connected();
    c.Connected();
    EXPECT_EQ(c.Snapshot().reconnects, 1u);
}

// --- the communication test

// Answers the version query after `delayMs`, and refuses the `refuseAt`th one (1-based).
void PlayVersionAnswers(sim::LoggerSimulator& logger, int delayMs, int refuseAt) {
    // The counter is shared and captured by value, so it outlives this function. It is atomic
    // because the handler runs on the simulator's side of the link. The `refuseAt`th call gets a
    // NAK and every other call a one-byte payload.
    auto calls = std::make_shared<std::atomic<int>>(0);
    logger.ReplaceHandler(kVersionQuery, [calls, refuseAt](sim::HandlerContext& ctx) {
        if (++*calls == refuseAt)
            ctx.ReplyNak();
        else
            ctx.ReplyPayload({static_cast<uint8_t>(ctx.Version())});
    });
    // The delay fault holds every version answer for `delayMs`, which is what gives the round
    // trips a known lower bound.
    logger.InjectFault(kVersionQuery, Fault::Delay(delayMs));
}

TEST_F(LinkHealth, CommunicationTestReportsLossAndRoundTripsOfAKnownLink) {
    constexpr int kDelayMs = 40;
    // The fourth of the ten queries is refused. A refusal is still an answer, so loss stays at 0%
    // while the refused count is 1.
    PlayVersionAnswers(logger, kDelayMs, 4);
    CommunicationTest test(*session);
    std::vector<int> progress;
    const LinkCounterSnapshot before = session->CounterSnapshot();
    // The second option is the spacing between queries, as kMaxSpacingMs in that slot below shows;
    // 0 sends the queries back to back. The callback records `done` after each exchange.
    ASSERT_EQ(test.Start({10, 0}, [&](const CommunicationTest::Progress& p) { progress.push_back(p.done); }),
              CommTestStart::kStarted);
    test.Wait();
    const std::optional<CommTestResult> r = test.LastResult();
    ASSERT_TRUE(r.has_value());
    EXPECT_FALSE(r->cancelled);
    EXPECT_EQ(r->done, 10);
    EXPECT_EQ(r->Count(LinkOutcome::kOk), 9);
    EXPECT_EQ(r->Count(LinkOutcome::kRefused), 1);
    EXPECT_EQ(r->Answered(), 10);
    EXPECT_EQ(r->Lost(), 0);
    EXPECT_EQ(r->LossPercent(), 0.0);
    // The refused exchange also has a round trip, so all ten answers give a sample.
    ASSERT_EQ(r->roundTripsMs.size(), 10u);
    EXPECT_GE(*r->MinRoundTripMs(), kDelayMs);  // every answer waited the logger's delay
    EXPECT_LE(*r->MinRoundTripMs(), *r->MedianRoundTripMs());
    EXPECT_LE(*r->MedianRoundTripMs(), *r->P95RoundTripMs());
    EXPECT_EQ(progress, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(RequestsOf(logger, kVersionQuery), 10u);
    // The session counted the same exchanges.
    const LinkCounterSnapshot after = session->CounterSnapshot();
    EXPECT_EQ(after.requestsSent - before.requestsSent, 10u);
    EXPECT_EQ(Delta(after, before, LinkOutcome::kOk), 9u);
    EXPECT_EQ(Delta(after, before, LinkOutcome::kRefused), 1u);
    EXPECT_GE(*after.lastRoundTripMs, kDelayMs);
}

TEST_F(LinkHealth, CommunicationTestCountsUnansweredQueriesAsLost) {
    // The first two version queries go unanswered and time out. Timeouts are the only lost
    // exchanges here, so loss is 2 of 5, which is 40%.
    logger.InjectFault(kVersionQuery, Fault::NoAnswer(2));
    CommunicationTest test(*session);
    ASSERT_EQ(test.Start({5, 0}), CommTestStart::kStarted);
    test.Wait();
    const CommTestResult r = *test.LastResult();
    EXPECT_EQ(r.done, 5);
    // Two queries went unanswered; the link stays and the rest are answered.
    EXPECT_EQ(r.Count(LinkOutcome::kTimedOut), 2);
    EXPECT_EQ(r.Lost(), 2);
    EXPECT_EQ(r.roundTripsMs.size(), 3u);
    EXPECT_EQ(r.Count(LinkOutcome::kOk), 3);
    EXPECT_EQ(r.LossPercent(), 40.0);
}

TEST_F(LinkHealth, CancelStopsWithinOneExchange) {
    CommunicationTest test(*session);
    ASSERT_EQ(test.Start({20, 0},
                         [&](const CommunicationTest::Progress& p) {
                             // Cancelling from inside the callback after the fifth exchange stops
                             // the test before a sixth query is sent. This is checked by exactly
                             // five version requests in the log.
                             if (p.done == 5) test.Cancel();
                         }),
              CommTestStart::kStarted);
    test.Wait();
    EXPECT_TRUE(test.LastResult()->cancelled);
    EXPECT_EQ(test.LastResult()->done, 5);
    EXPECT_EQ(RequestsOf(logger, kVersionQuery), 5u);
}

TEST_F(LinkHealth, CancelEndsTheWaitBetweenQueries) {
    CommunicationTest test(*session);
    std::atomic<int> done{0};
    ASSERT_EQ(
        test.Start({3, CommTestOptions::kMaxSpacingMs}, [&](const CommunicationTest::Progress& p) { done = p.done; }),
        CommTestStart::kStarted);
    ASSERT_TRUE(test::WaitUntil([&] { return done.load() == 1; }));
    // A second Start while one is running is refused rather than queued.
    EXPECT_EQ(test.Start({3, 0}), CommTestStart::kAlreadyRunning);
    test.Cancel();
    test.Wait();  // a minute's spacing would keep it here
    EXPECT_EQ(test.LastResult()->done, 1);
    EXPECT_FALSE(test.Running());
    EXPECT_EQ(RequestsOf(logger, kVersionQuery), 1u);
}

TEST_F(LinkHealth, CommunicationTestRefusesToInterleaveOrRunUnconnected) {
    CommunicationTest test(*session);
    // A count of 0, or one above kMaxCount, is rejected before anything is sent.
    EXPECT_EQ(test.Start({0, 0}), CommTestStart::kBadOptions);
    EXPECT_EQ(test.Start({CommTestOptions::kMaxCount + 1, 0}), CommTestStart::kBadOptions);
    {
        // Another thread's exchange holds the link.
        std::promise<void> entered, release;
        // This thread holds the session's transaction lock until released. The `entered` promise
        // makes sure the lock is held before Start is tried, and `release` lets the thread finish
        // so it can be joined.
        std::thread page([&] {
            LockGuard g(session->TransactionLock());
            entered.set_value();
            release.get_future().wait();
        });
        entered.get_future().wait();
        // Start reports the exchange in flight and returns instead of waiting for the lock.
        EXPECT_EQ(test.Start({5, 0}), CommTestStart::kExchangeInFlight);
        release.set_value();
        page.join();
    }
    EXPECT_FALSE(test.Running());
    // None of the refused starts sent a query, since the request log was emptied in SetUp.
    EXPECT_TRUE(RequestsOf(logger, kVersionQuery) == 0u);

    // A session that was never given an address or started cannot run the test, so Start refuses
    // with kNotConnected.
    TarnDataLog unconnected(QuietTiming());
    CommunicationTest idle(unconnected);
    EXPECT_EQ(idle.Start({5, 0}), CommTestStart::kNotConnected);
}

}  // namespace
}  // namespace kelvora
