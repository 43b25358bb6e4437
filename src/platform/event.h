#pragma once
#include <condition_variable>
#include <mutex>

namespace kelvora::platform {

// Auto-reset event: Set wakes one waiter (or the next Wait) and clears itself.
class AutoResetEvent {
public:
    void Set();
    // true when signalled within timeoutMs (< 0: without limit), false on time-out.
    bool Wait(long timeoutMs);

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool signalled_ = false;
};

}  // namespace kelvora::platform
