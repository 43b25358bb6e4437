#pragma once
// The link's waits shrunk for loopback tests, one wait for what another
// thread brings about, and a session connected to an in-process simulator.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "link/TarnDataLog.h"
#include "sim/LoggerSimulator.h"

namespace kelvora::test {

// The link's waits shrunk so that failures and reconnects take
// milliseconds; the behaviour (twelve failed polls and all) stays the same.
inline LinkTiming FastTiming() {
    LinkTiming t;
    t.scanRetryMs = 30;
    t.discardWaitMs = 5;
    t.exchangeWaitMs = 500;
    t.realTimeWaitMs = 500;
    t.slowWaitMs = 500;
    t.pollPeriodMs = 40;
    t.recvIdleMs = 500;
    return t;
}

// Polls a condition another thread brings about; false on time-out.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// A session aimed at an in-process simulator on a loopback port of its own.
struct SimSession {
    explicit SimSession(int version = 0, UiDispatcher* dispatcher = nullptr) {
        sim.SetVersion(version);
        EXPECT_EQ(sim.Start(0), 0);
        session = std::make_unique<TarnDataLog>(FastTiming(), dispatcher);
        session->SetIpAddress("127.0.0.1");
        session->SetPort(sim.Port());
    }
    ~SimSession() {
        session->Shutdown();
        session.reset();
        sim.Stop();
    }
    SimSession(const SimSession&) = delete;
    SimSession& operator=(const SimSession&) = delete;

    // Starts the connection thread and waits until the keep-alive has confirmed the link.
    bool Connect() {
        session->StartScanThread();
        return WaitUntil([&] { return session->GetConnectionState() == kConnected; });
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
