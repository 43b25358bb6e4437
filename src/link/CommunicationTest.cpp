/*
 * Runs a communication test: a worker thread sends the chosen number of logger version queries
 * through the session one at a time, waits the chosen spacing between them, and tallies each
 * outcome and round trip into a CommTestResult. Start checks the options and the session state
 * under mutex_ and launches Run. Cancel sets cancel_ and wakes the spacing wait. Run stores its
 * result in last_ and clears running_ before it calls the finished callback. Wait takes the thread
 * out under the lock and joins it outside the lock, so Run can still take mutex_ to finish.
 */
#include "link/CommunicationTest.h"

#include <algorithm>
#include <chrono>
#include <deque>

#include "link/TarnDataLog.h"

namespace kelvora {

namespace {
// Copies the values into a deque because Percentile takes one; the callers below pass 0 and 100
// for the minimum and the maximum.
std::optional<double> PercentileOf(const std::vector<double>& values, double p) {
    return Percentile(std::deque<double>(values.begin(), values.end()), p);
}
}  // namespace

// Example: 20 queries run and 17 answered leaves 3 lost, which gives 15.0; a done of 0 returns 0
// instead of dividing by zero.
double CommTestResult::LossPercent() const { return done == 0 ? 0.0 : 100.0 * Lost() / done; }

std::optional<double> CommTestResult::MinRoundTripMs() const { return PercentileOf(roundTripsMs, 0.0); }
std::optional<double> CommTestResult::MedianRoundTripMs() const { return PercentileOf(roundTripsMs, 50.0); }
std::optional<double> CommTestResult::P95RoundTripMs() const { return PercentileOf(roundTripsMs, 95.0); }
std::optional<double> CommTestResult::MaxRoundTripMs() const { return PercentileOf(roundTripsMs, 100.0); }

CommunicationTest::CommunicationTest(TarnDataLog& session) : session_(session) {}

// Cancel comes first so the worker leaves its spacing wait at once; Wait then joins it before the
// members it uses are destroyed.
CommunicationTest::~CommunicationTest() {
    Cancel();
    Wait();
}

CommTestStart CommunicationTest::Start(const CommTestOptions& options, ProgressFn progress, FinishedFn finished) {
    // The options are checked before the lock is taken, so a count of 0 or 1001, or a spacing of
    // 60001 ms, is refused without touching the session.
    if (options.count < 1 || options.count > CommTestOptions::kMaxCount ||
        options.spacingMs > CommTestOptions::kMaxSpacingMs)
        return CommTestStart::kBadOptions;
    std::lock_guard<std::mutex> g(mutex_);
    if (running_) return CommTestStart::kAlreadyRunning;
    if (session_.GetConnectionState() != kConnected) return CommTestStart::kNotConnected;
    // A page's exchange under way: the test waits for the user, not behind it.
    if (session_.ExchangeInFlight()) return CommTestStart::kExchangeInFlight;
    // Joining here lets worker_ be reassigned below, because assigning over a joinable std::thread
    // terminates the program.
    if (worker_.joinable()) worker_.join();  // a test that ended, not yet collected
    running_ = true;
    cancel_ = false;
    // The options and callbacks are passed by value, so the worker owns its copies after Start
    // returns.
    worker_ = std::thread(&CommunicationTest::Run, this, options, std::move(progress), std::move(finished));
    return CommTestStart::kStarted;
}

void CommunicationTest::Cancel() {
    {
        std::lock_guard<std::mutex> g(mutex_);
        cancel_ = true;
    }
    // The notify comes after the lock is released; the predicate in Run reads cancel_ under
    // mutex_, so the flag cannot be missed.
    cancelled_.notify_all();
}

bool CommunicationTest::Running() const {
    std::lock_guard<std::mutex> g(mutex_);
    return running_;
}

void CommunicationTest::Wait() {
    std::thread worker;
    {
        std::lock_guard<std::mutex> g(mutex_);
        // The thread is moved out under the lock and joined after the lock is released, because
        // Run takes mutex_ at its end and would block on a held lock.
        worker = std::move(worker_);
    }
    if (worker.joinable()) worker.join();
}

std::optional<CommTestResult> CommunicationTest::LastResult() const {
    std::lock_guard<std::mutex> g(mutex_);
    return last_;
}

void CommunicationTest::Run(CommTestOptions options, ProgressFn progress, FinishedFn finished) {
    CommTestResult result;
    result.requested = options.count;
    // The counters are read before the first query, so the stale-frame count below is the change
    // over the test alone.
    const LinkCounterSnapshot before = session_.CounterSnapshot();
    for (int i = 0; i < options.count; ++i) {
        {
            std::unique_lock<std::mutex> l(mutex_);
            // There is no pause before the first query. wait_for returns early when Cancel sets
            // cancel_, so a cancel during a 60 s spacing takes effect at once.
            if (i > 0 && options.spacingMs > 0)
                cancelled_.wait_for(l, std::chrono::milliseconds(options.spacingMs), [&] { return cancel_; });
            if (cancel_) {
                result.cancelled = true;
                break;
            }
        }
        // mutex_ is not held during the exchange, so Cancel, Running and LastResult do not block
        // behind a query.
        const ExchangeReport report = session_.ProbeLoggerVersion();
        ++result.done;
        // An empty outcome means the query was held back; it counts in notSent and in no outcome
        // slot.
        if (!report.outcome)
            ++result.notSent;
        else
            ++result.outcomes[static_cast<size_t>(*report.outcome)];
        // Comparing an empty optional with a value gives false, so a held-back query never counts
        // as answered and adds no round trip.
        const bool answered = report.outcome == LinkOutcome::kOk || report.outcome == LinkOutcome::kRefused;
        if (answered && report.roundTripMs) result.roundTripsMs.push_back(*report.roundTripMs);
        if (progress) progress(Progress{result.done, options.count, report.outcome, report.roundTripMs});
    }
    // Late frames the session dropped meanwhile (of the test's queries or others').
    const LinkCounterSnapshot after = session_.CounterSnapshot();
    // This slot is overwritten with the session-wide change in the counter, not added to, so it
    // can include late frames of other exchanges.
    result.outcomes[static_cast<size_t>(LinkOutcome::kStaleDiscarded)] =
        static_cast<int>(after.Answers(LinkOutcome::kStaleDiscarded) - before.Answers(LinkOutcome::kStaleDiscarded));
    {
        // Ended before it reports: whoever hears of the end may start the next test.
        std::lock_guard<std::mutex> g(mutex_);
        last_ = result;
        running_ = false;
    }
    if (finished) finished(result);
}

}  // namespace kelvora
