#pragma once
#include <chrono>
#include <thread>

#include "link/TarnDataLog.h"

namespace kelvora::test {

// The link's waits shrunk for loopback tests; the behaviour stays the same.
inline LinkTiming FastTiming() {
    LinkTiming t;
    t.scanRetryMs = 50;
    t.discardWaitMs = 20;
    t.exchangeWaitMs = 300;
    t.realTimeWaitMs = 300;
    t.slowWaitMs = 300;
    t.pollPeriodMs = 40;
    t.recvIdleMs = 300;
    return t;
}

// Polls a condition the session reports but does not announce.
template <class Pred>
bool WaitUntil(Pred pred, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace kelvora::test
