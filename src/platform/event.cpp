/*
 * Implements the auto-reset event with a mutex-guarded flag. Set raises the flag and wakes one
 * waiter, and Wait blocks until the flag is up and then lowers it again.
 */
#include "platform/event.h"

#include <chrono>

namespace kelvora::platform {

void AutoResetEvent::Set() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        signalled_ = true;
    }
    cv_.notify_one();
}

bool AutoResetEvent::Wait(long timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (timeoutMs < 0) {
        cv_.wait(lock, [this] { return signalled_; });
    } else if (!cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return signalled_; })) {
        return false;
    }
    signalled_ = false;
    return true;
}

}  // namespace kelvora::platform
