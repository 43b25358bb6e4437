#pragma once
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pages/monitor/monitor_series.h"

namespace kelvora {
class TarnDataLog;
}

namespace kelvora::monitor {

// Milliseconds since the epoch (UTC); tests give their own.
using Clock = std::function<int64_t()>;
int64_t SystemClockMs();

inline constexpr unsigned kMinPeriodMs = 1000, kMaxPeriodMs = 60000, kDefaultPeriodMs = 3000;
inline constexpr int64_t kMinWindowMs = 5 * 60 * 1000, kMaxWindowMs = 24 * 60 * 60 * 1000,
                         kDefaultWindowMs = 15 * 60 * 1000;

// One thing the monitor recorded, in time order.
struct Record {
    enum class Kind { kSample, kGap };
    // Why a gap: the link was lost, or the monitor stopped sampling (hidden,
    // the window minimised or closed).
    enum class Cause { kLinkLost, kStopped };
    Kind kind = Kind::kSample;
    int64_t timeMs = 0;
    Source source = Source::kRealTime;
    // kSample: the source's values in SeriesOf(source) order; NaN where the
    // logger had none.
    std::vector<double> values;
    Cause cause = Cause::kLinkLost;  // kGap only
};

// A Set the user made elsewhere in the program, from the event log.
struct Marker {
    int64_t timeMs = 0;
    std::string english, chinese;
    bool success = false;
};

struct Recording {
    std::vector<Record> records;
    std::vector<Marker> markers;
};

// Whether an event pair reports a Set (the monitor marks those).
bool IsSetEvent(const std::string& english);

// Polls the logger's live values on a worker of its own and keeps them over a
// sliding window. Each period makes at most one exchange: the sources the
// user plots take turns. It shares the session like everything else and
// never queues behind another exchange: when the transaction lock is held or
// wanted, the period passes without a request. While the link is down it
// sends nothing, records one gap, and samples again once the link is back.
class Monitor {
public:
    explicit Monitor(TarnDataLog& session, Clock clock = SystemClockMs);
    ~Monitor();  // stops the worker
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    // Another clock, while the worker is stopped (tests and benchmarks).
    void SetClock(Clock clock) { clock_ = clock ? std::move(clock) : Clock(SystemClockMs); }
    // Clamped to 1-60 s by the user's choices; tests may go below.
    void SetPeriodMs(unsigned periodMs);
    unsigned PeriodMs() const { return periodMs_.load(); }
    // How much history is kept; older records and markers are dropped.
    void SetWindowMs(int64_t windowMs);
    int64_t WindowMs() const { return windowMs_.load(); }
    // The sources polled; none polled leaves every period idle.
    void SetSources(const std::array<bool, kSourceCount>& polled);

    // Starts or stops the worker. Stop waits for an exchange under way to end;
    // stopping after samples leaves a gap (nothing is known until the next one).
    void Start();
    void Stop();
    bool Running() const;

    // What one period did.
    enum class Tick { kSampled, kFailed, kBusy, kLinkDown, kIdle };
    // One period's work, on the calling thread (the worker calls it too).
    Tick RunOnce();

    // Called on the worker after each period that changed the recording.
    void SetListener(std::function<void()> listener);

    void AddMarker(const Marker& marker);
    // Takes the time from the monitor's clock.
    void MarkEvent(const std::string& english, const std::string& chinese);

    Recording Snapshot() const;
    // Bumped by every change of the recording.
    uint64_t Generation() const { return generation_.load(); }
    // Periods of each kind since the start (diagnostics and tests).
    uint64_t Count(Tick tick) const { return counts_[static_cast<int>(tick)].load(); }
    void Clear();

private:
    void Worker();
    bool NextSource(Source& source);
    bool Exchange(Source source);
    void ReadValues(Source source, std::vector<double>& values) const;
    void OpenGap(int64_t now);
    void Prune(int64_t now);
    void Changed();

    TarnDataLog& session_;
    Clock clock_;
    std::atomic<unsigned> periodMs_{kDefaultPeriodMs};
    std::atomic<int64_t> windowMs_{kDefaultWindowMs};

    mutable std::mutex mutex_;  // the recording, the sources and the listener
    std::deque<Record> records_;
    std::deque<Marker> markers_;
    std::array<bool, kSourceCount> polled_{true, true, true};
    int nextSource_ = 0;
    bool gapOpen_ = false;
    bool sampled_ = false;            // since the start or Clear
    uint64_t sampledGeneration_ = 0;  // the session's link when the last sample was taken
    std::function<void()> listener_;
    std::atomic<uint64_t> generation_{0};
    std::array<std::atomic<uint64_t>, 5> counts_{};

    mutable std::mutex threadMutex_;
    std::condition_variable wake_;
    std::thread worker_;
    bool stopping_ = false;
};

}  // namespace kelvora::monitor
