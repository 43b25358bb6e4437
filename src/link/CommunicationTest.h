#pragma once
#include <array>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "link/LinkCounters.h"

namespace kelvora {

class TarnDataLog;

struct CommTestOptions {
    static constexpr int kMaxCount = 1000;
    static constexpr unsigned kMaxSpacingMs = 60000;
    int count = 20;            // version queries, 1 to kMaxCount
    unsigned spacingMs = 500;  // from the end of one query to the start of the next, up to kMaxSpacingMs
};

// What a communication test found. Answered queries are those the logger
// answered with a good frame (accepted or refused); every other query is lost.
struct CommTestResult {
    int requested = 0;
    int done = 0;  // queries run (fewer than requested when cancelled)
    bool cancelled = false;
    std::array<int, kLinkOutcomeCount> outcomes{};  // stale frames included
    int notSent = 0;                                // held back: the query before went unanswered
    std::vector<double> roundTripsMs;               // of the answered queries, in order

    int Count(LinkOutcome o) const { return outcomes[static_cast<size_t>(o)]; }
    int Answered() const { return Count(LinkOutcome::kOk) + Count(LinkOutcome::kRefused); }
    int Lost() const { return done - Answered(); }
    // Lost queries in percent of those run (0 when none ran).
    double LossPercent() const;
    std::optional<double> MinRoundTripMs() const;
    std::optional<double> MedianRoundTripMs() const;
    std::optional<double> P95RoundTripMs() const;
    std::optional<double> MaxRoundTripMs() const;
};

// Why a test did not start.
enum class CommTestStart { kStarted, kAlreadyRunning, kNotConnected, kExchangeInFlight, kBadOptions };

// N version queries at a chosen spacing on a worker thread of its own. Each
// query is one whole exchange through the session, so nothing interleaves
// with a page's exchange; a test does not start while one is in flight.
// Cancel stops it before the next query: at most the query under way ends.
class CommunicationTest {
public:
    struct Progress {
        int done = 0, total = 0;
        std::optional<LinkOutcome> outcome;  // of the query just run; empty when it was held back
        std::optional<double> roundTripMs;
    };
    // Both run on the worker thread.
    using ProgressFn = std::function<void(const Progress&)>;
    using FinishedFn = std::function<void(const CommTestResult&)>;

    explicit CommunicationTest(TarnDataLog& session);
    ~CommunicationTest();  // cancels and waits for the worker
    CommunicationTest(const CommunicationTest&) = delete;
    CommunicationTest& operator=(const CommunicationTest&) = delete;

    CommTestStart Start(const CommTestOptions& options, ProgressFn progress = {}, FinishedFn finished = {});
    void Cancel();
    bool Running() const;
    // Waits until the worker has ended (its finished callback included).
    void Wait();
    // The result of the last test that ended.
    std::optional<CommTestResult> LastResult() const;

private:
    void Run(CommTestOptions options, ProgressFn progress, FinishedFn finished);

    TarnDataLog& session_;
    mutable std::mutex mutex_;
    std::condition_variable cancelled_;
    bool cancel_ = false;
    bool running_ = false;
    std::optional<CommTestResult> last_;
    std::thread worker_;
};

}  // namespace kelvora
