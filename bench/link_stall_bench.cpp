// How the window fares while the logger misbehaves, with the link's real
// time constants: a user-interface loop ticks the LAN page's connection watch
// every 3 s, "clicks" a query every 7 s and runs what the session posts; a
// monitor thread follows the connection state. Each scenario reports the
// longest time one job held the user-interface thread, how long the session
// took to notice the loss and how long it took to connect again.
//
//   build/bench/link_stall_bench                 all scenarios (several minutes)
//   build/bench/link_stall_bench --benchmark_filter=Silent
//   KELVORA_BENCH_SILENT_S=200 build/bench/link_stall_bench --benchmark_filter=Silent
//   KELVORA_BENCH_LOG=/tmp/stall.log ...     keeps the diagnostic log of the run
//
// Run it inside a network namespace like the tests:
//   unshare --net sh -c 'ip link set lo up && exec build/bench/link_stall_bench'
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "app/AppContext.h"
#include "link/TarnDataLog.h"
#include "log/diag_log.h"
#include "pages/contract/NullPageView.h"
#include "pages/settings/CLANDialog.h"
#include "platform/ui_dispatcher.h"
#include "sim/LoggerSimulator.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using kelvora::kConnected;
using kelvora::kDisconnected;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

class QueueDispatcher : public kelvora::UiDispatcher {
public:
    void Post(std::function<void()> work) override {
        std::lock_guard<std::mutex> g(mutex_);
        queue_.push_back(std::move(work));
    }
    bool RunOne() {
        std::function<void()> work;
        {
            std::lock_guard<std::mutex> g(mutex_);
            if (queue_.empty()) return false;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        work();
        return true;
    }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
};

// The program's threads around one session and one LAN page.
class Rig {
public:
    Rig() {
        // KELVORA_BENCH_LOG names a file for the diagnostic log of the run.
        const char* log = std::getenv("KELVORA_BENCH_LOG");
        kelvora::diaglog::Redirect(log && *log ? log : "/dev/null");
        logger.Start();
        session = std::make_unique<kelvora::TarnDataLog>(kelvora::LinkTiming{}, &dispatcher);
        session->SetIpAddress("127.0.0.1");
        session->SetPort(logger.Port());
        context.app = &app;
        context.session = session.get();
        context.dispatcher = &dispatcher;
        page = std::make_unique<kelvora::CLANDialog>(context);
        page->AttachView(&kelvora::NullPageView::Instance());
        page->OnInitDialog();
        monitor = std::thread([this] { Monitor(); });
        ui = std::thread([this] { UiLoop(); });
        session->StartScanThread();
    }
    ~Rig() {
        stop = true;
        ui.join();
        monitor.join();
        session->Shutdown();
        page.reset();
        logger.Stop();
    }

    // Waits until the state is `state`, at most `limit`; the time it took, or -1.
    double WaitForState(int state, std::chrono::seconds limit) {
        const auto start = Clock::now();
        while (Clock::now() - start < limit) {
            if (observed.load() == state) return Seconds(Clock::now() - start);
            std::this_thread::sleep_for(5ms);
        }
        return -1;
    }
    void ResetStall() {
        std::lock_guard<std::mutex> g(stallMutex);
        tickStall = clickStall = 0;
    }
    double TickStall() {
        std::lock_guard<std::mutex> g(stallMutex);
        return tickStall;
    }
    double ClickStall() {
        std::lock_guard<std::mutex> g(stallMutex);
        return clickStall;
    }

    kelvora::sim::LoggerSimulator logger;
    std::atomic<int> observed{kDisconnected};

private:
    void Monitor() {
        while (!stop) {
            observed = session->GetConnectionState();
            std::this_thread::sleep_for(5ms);
        }
    }
    void UiLoop() {
        session->MarkUiThread();
        auto nextTick = Clock::now() + 3s;
        auto nextClick = Clock::now() + 7s;
        while (!stop) {
            const auto now = Clock::now();
            if (now >= nextTick) {
                page->OnTimer(kelvora::CLANDialog::kPollTimer);
                Record(tickStall, Clock::now() - now);
                nextTick += 3s;
            } else if (now >= nextClick) {
                // A read on another page: the panel's inverter list.
                session->GetInverterList();
                Record(clickStall, Clock::now() - now);
                nextClick += 7s;
            } else {
                const auto start = Clock::now();
                while (dispatcher.RunOne()) {
                }
                Record(tickStall, Clock::now() - start);
                std::this_thread::sleep_for(10ms);
            }
        }
    }
    void Record(double& worst, Clock::duration d) {
        std::lock_guard<std::mutex> g(stallMutex);
        worst = std::max(worst, Seconds(d));
    }

    QueueDispatcher dispatcher;
    kelvora::AppContext app;
    kelvora::PageContext context;
    std::unique_ptr<kelvora::TarnDataLog> session;
    std::unique_ptr<kelvora::CLANDialog> page;
    std::atomic<bool> stop{false};
    std::thread ui, monitor;
    std::mutex stallMutex;
    double tickStall = 0, clickStall = 0;
};

int SilentSeconds() {
    const char* env = std::getenv("KELVORA_BENCH_SILENT_S");
    const int s = env ? std::atoi(env) : 0;
    return s > 0 ? s : 90;
}

void Report(benchmark::State& state, Rig& rig, double noticed, double back) {
    state.counters["timer_stall_s"] = rig.TickStall();
    state.counters["click_stall_s"] = rig.ClickStall();
    state.counters["lost_after_s"] = noticed;  // -1: not noticed
    state.counters["back_after_s"] = back;     // -1: not connected again
}

// The logger stops answering without closing the connection, as a stopped
// process does, for 90 s (KELVORA_BENCH_SILENT_S), then answers again.
void BM_SilentLogger(benchmark::State& state) {
    for (auto _ : state) {
        Rig rig;
        if (rig.WaitForState(kConnected, 30s) < 0) {
            state.SkipWithError("never connected");
            return;
        }
        std::this_thread::sleep_for(8s);  // the watch and the clicks settle
        rig.ResetStall();
        const auto silentFor = std::chrono::seconds(SilentSeconds());
        const auto start = Clock::now();
        rig.logger.InjectFault(kelvora::sim::kAnyFunction, kelvora::sim::Fault::NoAnswer());
        const double noticed = rig.WaitForState(kDisconnected, silentFor);
        std::this_thread::sleep_until(start + silentFor);
        const double stall = std::max(rig.TickStall(), rig.ClickStall());
        const double tick = rig.TickStall(), click = rig.ClickStall();
        rig.logger.ClearFaults();
        const double back = rig.WaitForState(kConnected, 60s);
        Report(state, rig, noticed, back);
        state.counters["timer_stall_s"] = tick;
        state.counters["click_stall_s"] = click;
        state.counters["longest_stall_s"] = stall;
    }
}
BENCHMARK(BM_SilentLogger)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The logger closes (or resets) the connection and accepts again at once.
void DroppedLink(benchmark::State& state, bool reset) {
    for (auto _ : state) {
        Rig rig;
        if (rig.WaitForState(kConnected, 30s) < 0) {
            state.SkipWithError("never connected");
            return;
        }
        std::this_thread::sleep_for(8s);
        rig.ResetStall();
        rig.logger.DropConnection(reset);
        const double noticed = rig.WaitForState(kDisconnected, 150s);
        const double back = noticed < 0 ? -1 : rig.WaitForState(kConnected, 60s);
        Report(state, rig, noticed, back);
    }
}
void BM_ClosedLink(benchmark::State& state) { DroppedLink(state, false); }
void BM_ResetLink(benchmark::State& state) { DroppedLink(state, true); }
BENCHMARK(BM_ClosedLink)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ResetLink)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
