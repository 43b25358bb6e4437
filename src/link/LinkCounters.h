#pragma once
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

namespace kelvora {

// How one exchange with the logger ended, as the link counts it. A stale
// frame is an answer of an earlier request that arrived late and was dropped;
// it is counted besides the outcome of the exchange it arrived in.
enum class LinkOutcome : int {
    kOk,
    kRefused,
    kChecksumError,
    kMalformed,
    kStaleDiscarded,
    kTimedOut,
    kLinkLost,
};
inline constexpr size_t kLinkOutcomeCount = 7;
// "ok", "refused", "checksum error", "malformed", "stale discarded", "timed out", "link lost".
const char* LinkOutcomeName(LinkOutcome outcome);

// The counters at one moment.
struct LinkCounterSnapshot {
    // Since when the present link is up; empty while it is down.
    std::optional<std::chrono::system_clock::time_point> connectedSince;
    uint64_t reconnects = 0;  // links up again after a loss (the first connection is none)
    uint64_t requestsSent = 0;
    std::array<uint64_t, kLinkOutcomeCount> answers{};
    // Round-trip times of the last answered exchanges (at most kRoundTripWindow).
    size_t roundTripSamples = 0;
    std::optional<double> lastRoundTripMs, medianRoundTripMs, p95RoundTripMs;

    uint64_t Answers(LinkOutcome o) const { return answers[static_cast<size_t>(o)]; }
};

// The p-th percentile (0..100, nearest rank) of the values; empty for none.
// The median (p = 50) of an even count is the mean of the two middle values.
std::optional<double> Percentile(std::deque<double> values, double p);

// The session's link counters. They watch what the session does and send
// nothing. Thread-safe: every exchange thread counts, any thread reads.
class LinkCounters {
public:
    static constexpr size_t kRoundTripWindow = 100;

    // The link came up (a change from down). Every time but the first is a reconnect.
    void Connected(std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
    // The link went down (a change from up).
    void Disconnected();
    void RequestSent();
    // One exchange's outcome; the round trip when an answer arrived.
    void Count(LinkOutcome outcome, std::optional<double> roundTripMs = std::nullopt);

    LinkCounterSnapshot Snapshot() const;

private:
    mutable std::mutex mutex_;
    bool everConnected_ = false;
    LinkCounterSnapshot counts_;
    std::deque<double> roundTrips_;  // the newest at the back
};

}  // namespace kelvora
