#include "pages/monitor/Monitor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>

#include "link/TarnDataLog.h"
#include "link/requests_environment.h"
#include "link/requests_meter.h"

namespace kelvora::monitor {

int64_t SystemClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool IsSetEvent(const std::string& english) { return english.rfind("Set ", 0) == 0; }

namespace {
// At 1 s over 24 h: a day of samples, and room for the gaps between them.
constexpr size_t kMaxRecords = 24 * 60 * 60 + 1024;
constexpr size_t kMaxMarkers = 10000;
}  // namespace

Monitor::Monitor(TarnDataLog& session, Clock clock) : session_(session), clock_(clock ? clock : Clock(SystemClockMs)) {}

Monitor::~Monitor() { Stop(); }

void Monitor::SetPeriodMs(unsigned periodMs) {
    {
        std::lock_guard g(threadMutex_);  // the worker's wait sees it
        periodMs_ = std::max(1u, periodMs);
    }
    wake_.notify_all();
}

void Monitor::SetWindowMs(int64_t windowMs) {
    windowMs_ = std::max<int64_t>(1, windowMs);
    {
        std::lock_guard g(mutex_);
        Prune(clock_());
    }
    Changed();
}

void Monitor::SetSources(const std::array<bool, kSourceCount>& polled) {
    std::lock_guard g(mutex_);
    polled_ = polled;
}

void Monitor::Start() {
    std::lock_guard g(threadMutex_);
    if (worker_.joinable()) return;
    stopping_ = false;
    worker_ = std::thread(&Monitor::Worker, this);
}

void Monitor::Stop() {
    std::thread ending;
    {
        std::lock_guard g(threadMutex_);
        stopping_ = true;
        ending = std::move(worker_);
    }
    wake_.notify_all();
    if (!ending.joinable()) return;
    ending.join();
    // The lines end here: what happens while the monitor is not shown is not known.
    bool changed = false;
    {
        std::lock_guard g(mutex_);
        if (sampled_ && !gapOpen_) {
            const int64_t now = clock_();
            gapOpen_ = true;
            records_.push_back(Record{Record::Kind::kGap, now, Source::kRealTime, {}, Record::Cause::kStopped});
            Prune(now);
            changed = true;
        }
    }
    if (changed) Changed();
}

bool Monitor::Running() const {
    std::lock_guard g(threadMutex_);
    return worker_.joinable();
}

void Monitor::SetListener(std::function<void()> listener) {
    std::lock_guard g(mutex_);
    listener_ = std::move(listener);
}

// One period at a time: a period that took longer than the period (a slow
// answer) is followed by the next at once, never by two. A new period
// applies from the last start on.
void Monitor::Worker() {
    std::optional<std::chrono::steady_clock::time_point> last;
    for (;;) {
        {
            std::unique_lock lock(threadMutex_);
            for (;;) {
                if (stopping_) return;
                if (!last) break;
                const auto next = *last + std::chrono::milliseconds(periodMs_.load());
                if (std::chrono::steady_clock::now() >= next) break;
                wake_.wait_until(lock, next);
            }
        }
        last = std::chrono::steady_clock::now();
        RunOnce();
    }
}

bool Monitor::NextSource(Source& source) {
    std::lock_guard g(mutex_);
    for (int k = 0; k < kSourceCount; ++k) {
        const int candidate = (nextSource_ + k) % kSourceCount;
        if (polled_[candidate]) {
            source = static_cast<Source>(candidate);
            return true;
        }
    }
    return false;
}

Monitor::Tick Monitor::RunOnce() {
    Tick result = Tick::kIdle;
    const int64_t now = clock_();
    const uint64_t generation = session_.LinkGeneration();
    Source source{};
    if (session_.GetConnectionState() != kConnected) {
        result = Tick::kLinkDown;
        OpenGap(now);
    } else if (NextSource(source)) {
        std::vector<double> values;
        CountedLock& lock = session_.TransactionLock();
        // Nobody waiting and nobody holding it: the exchange goes out at
        // once, and the lock held over it keeps another from slipping in
        // between the look and the request.
        if (lock.Waiting() != 0 || !lock.TryEnterFor(0)) {
            result = Tick::kBusy;
        } else {
            const bool ok = Exchange(source);
            lock.Leave();
            // The decoded numbers are copied out of their store under the
            // store's own lock: no transaction lock is needed to read them.
            if (ok) ReadValues(source, values);
            result = ok ? Tick::kSampled : Tick::kFailed;
            // Only a period that asked moves the turn on: a busy one leaves
            // the same source for the next period rather than skipping it.
            std::lock_guard g(mutex_);
            nextSource_ = (static_cast<int>(source) + 1) % kSourceCount;
        }
        if (result == Tick::kFailed &&
            (session_.GetConnectionState() != kConnected || session_.LinkGeneration() != generation)) {
            OpenGap(now);  // the exchange found the link gone
        } else if (result == Tick::kSampled) {
            {
                std::lock_guard g(mutex_);
                // A link lost and found again between two periods is a gap too.
                if (sampled_ && generation != sampledGeneration_ && !gapOpen_)
                    records_.push_back(Record{Record::Kind::kGap, now, Source::kRealTime, {}});
                gapOpen_ = false;
                sampled_ = true;
                sampledGeneration_ = generation;
                records_.push_back(Record{Record::Kind::kSample, now, source, std::move(values)});
                Prune(now);
            }
            Changed();
        }
    }
    ++counts_[static_cast<int>(result)];
    return result;
}

// One gap per loss of the link, however many periods it lasts.
void Monitor::OpenGap(int64_t now) {
    {
        std::lock_guard g(mutex_);
        if (gapOpen_) return;
        gapOpen_ = true;
        records_.push_back(Record{Record::Kind::kGap, now, Source::kRealTime, {}});
        Prune(now);
    }
    Changed();
}

// Runs under the transaction lock, held so that the request goes out at once.
bool Monitor::Exchange(Source source) {
    switch (source) {
        case Source::kRealTime:
            return session_.GetRealTimeData() == 0;
        case Source::kMeter:
            return GetMeterConfig(session_) == 0;
        case Source::kEnvironment:
            return GetEnvironmentData(session_) == 0;
    }
    return false;
}

// The numbers the decoders keep beside their texts, each store copied whole
// under its own lock (a decoder updates a store in one step, so the copy is
// one answer's). Another thread's answer to the same query between the
// exchange and the copy is read instead: as recent a reading of the logger.
void Monitor::ReadValues(Source source, std::vector<double>& values) const {
    const auto series = SeriesOf(source);
    values.assign(series.size(), std::numeric_limits<double>::quiet_NaN());
    switch (source) {
        case Source::kRealTime: {
            const CoreData core = session_.Core();
            for (size_t i = 0; i < series.size(); ++i) values[i] = core.realTimeValues[series[i].index];
            return;
        }
        case Source::kMeter: {
            const MeterData meter = session_.Store<MeterData>().Get();
            for (size_t i = 0; i < series.size(); ++i) values[i] = meter.values[series[i].index];
            return;
        }
        case Source::kEnvironment: {
            const EnvironmentData env = session_.Store<EnvironmentData>().Get();
            for (size_t i = 0; i < series.size(); ++i) values[i] = env.environmentValues[series[i].index];
            return;
        }
    }
}

void Monitor::AddMarker(const Marker& marker) {
    {
        std::lock_guard g(mutex_);
        markers_.push_back(marker);
        while (markers_.size() > kMaxMarkers) markers_.pop_front();
        Prune(clock_());
    }
    Changed();
}

void Monitor::MarkEvent(const std::string& english, const std::string& chinese) {
    if (!IsSetEvent(english)) return;
    const bool success =
        english.find("unsuccessfully") == std::string::npos && english.find("Unsuccessfully") == std::string::npos;
    AddMarker(Marker{clock_(), english, chinese, success});
}

void Monitor::Prune(int64_t now) {
    const int64_t oldest = now - windowMs_.load();
    while (!records_.empty() && (records_.front().timeMs < oldest || records_.size() > kMaxRecords))
        records_.pop_front();
    while (!markers_.empty() && markers_.front().timeMs < oldest) markers_.pop_front();
}

void Monitor::Changed() {
    ++generation_;
    std::function<void()> listener;
    {
        std::lock_guard g(mutex_);
        listener = listener_;
    }
    if (listener) listener();
}

Recording Monitor::Snapshot() const {
    std::lock_guard g(mutex_);
    return Recording{{records_.begin(), records_.end()}, {markers_.begin(), markers_.end()}};
}

void Monitor::Clear() {
    {
        std::lock_guard g(mutex_);
        records_.clear();
        markers_.clear();
        gapOpen_ = false;
        sampled_ = false;
    }
    Changed();
}

}  // namespace kelvora::monitor
