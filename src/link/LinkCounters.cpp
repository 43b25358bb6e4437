/*
 * Counts link events under one mutex and derives round-trip statistics from a sliding window.
 * Connected and Disconnected track the up-since time and reconnects, RequestSent and Count tally
 * requests and per-outcome answers, and Count also keeps recent round trips. Snapshot copies the
 * state under the lock and computes the median and 95th percentile outside it.
 */
#include "link/LinkCounters.h"

#include <algorithm>
#include <cmath>

namespace kelvora {

const char* LinkOutcomeName(LinkOutcome outcome) {
    switch (outcome) {
        case LinkOutcome::kOk:
            return "ok";
        case LinkOutcome::kRefused:
            return "refused";
        case LinkOutcome::kChecksumError:
            return "checksum error";
        case LinkOutcome::kMalformed:
            return "malformed";
        case LinkOutcome::kStaleDiscarded:
            return "stale discarded";
        case LinkOutcome::kTimedOut:
            return "timed out";
        case LinkOutcome::kLinkLost:
            return "link lost";
    }
    return "?";
}

std::optional<double> Percentile(std::deque<double> values, double p) {
    if (values.empty()) return std::nullopt;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    if (p == 50.0 && n % 2 == 0) return (values[n / 2 - 1] + values[n / 2]) / 2.0;
    // Nearest rank: for 10 values and p = 95, the rank is ceil(9.5) = 10, which is index 9 (the
    // largest). For 3 values and p = 50, the rank is ceil(1.5) = 2, which is index 1.
    const double rank = std::ceil(p / 100.0 * static_cast<double>(n));
    // A rank below 1 (p = 0) clamps to the smallest value.
    const size_t index = rank < 1.0 ? 0 : std::min(n - 1, static_cast<size_t>(rank) - 1);
    return values[index];
}

void LinkCounters::Connected(std::chrono::system_clock::time_point now) {
    std::lock_guard<std::mutex> g(mutex_);
    if (counts_.connectedSince) return;  // already up: not a change
    counts_.connectedSince = now;
    // The first connection sets everConnected_ without counting a reconnect.
    if (everConnected_) ++counts_.reconnects;
    everConnected_ = true;
}

void LinkCounters::Disconnected() {
    std::lock_guard<std::mutex> g(mutex_);
    counts_.connectedSince.reset();
}

void LinkCounters::RequestSent() {
    std::lock_guard<std::mutex> g(mutex_);
    ++counts_.requestsSent;
}

void LinkCounters::Count(LinkOutcome outcome, std::optional<double> roundTripMs) {
    std::lock_guard<std::mutex> g(mutex_);
    ++counts_.answers[static_cast<size_t>(outcome)];
    if (!roundTripMs) return;
    counts_.lastRoundTripMs = *roundTripMs;
    roundTrips_.push_back(*roundTripMs);
    // Drops the oldest sample, keeping at most kRoundTripWindow samples.
    if (roundTrips_.size() > kRoundTripWindow) roundTrips_.pop_front();
}

LinkCounterSnapshot LinkCounters::Snapshot() const {
    std::deque<double> window;
    LinkCounterSnapshot s;
    {
        std::lock_guard<std::mutex> g(mutex_);
        s = counts_;
        // Sorting happens outside the lock, so counting threads are not held up.
        window = roundTrips_;
    }
    s.roundTripSamples = window.size();
    // Percentile takes its values by value: the median sorts a copy, and the window is then moved
    // into the p95 call.
    s.medianRoundTripMs = Percentile(window, 50.0);
    s.p95RoundTripMs = Percentile(std::move(window), 95.0);
    return s;
}

}  // namespace kelvora
