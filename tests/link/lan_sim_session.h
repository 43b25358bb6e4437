#pragma once
// A session connected to an in-process simulator over loopback, with the
// link's waits shrunk so that failures and reconnects take milliseconds.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "link/TarnDataLog.h"
#include "sim/LoggerSimulator.h"

namespace kelvora::test {

inline LinkTiming FastLanTiming() {
    LinkTiming t;
    t.scanRetryMs = 30;
    t.discardWaitMs = 5;
    t.exchangeWaitMs = 400;
    t.realTimeWaitMs = 400;
    t.slowWaitMs = 400;
    t.pollPeriodMs = 20;
    t.maxFailedPolls = 3;
    t.recvIdleMs = 400;
    return t;
}

// Waits for a condition another thread brings about; fails the test on time-out.
inline bool WaitFor(const std::function<bool()>& condition,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

struct LanSimSession {
    explicit LanSimSession(int version = 0, UiDispatcher* dispatcher = nullptr) {
        sim.SetVersion(version);
        EXPECT_EQ(sim.Start(0), 0);
        session = std::make_unique<TarnDataLog>(FastLanTiming(), dispatcher);
        session->SetIpAddress("127.0.0.1");
        session->SetPort(sim.Port());
    }
    ~LanSimSession() {
        session->Shutdown();
        session.reset();
        sim.Stop();
    }
    // Starts the connection thread and waits until the keep-alive has confirmed the link.
    bool Connect() {
        session->StartScanThread();
        return WaitFor([&] { return session->GetConnectionState() == kConnected; });
    }
    // The requests of one function code received since the last ClearRequests.
    std::vector<sim::SimRequest> RequestsOf(uint8_t function) const {
        std::vector<sim::SimRequest> out;
        for (auto& r : sim.Requests())
            if (r.function == function) out.push_back(r);
        return out;
    }

    sim::LoggerSimulator sim;
    std::unique_ptr<TarnDataLog> session;
};

}  // namespace kelvora::test
