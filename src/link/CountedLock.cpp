#include "link/CountedLock.h"

#include <chrono>

namespace kelvora {

void CountedLock::Enter() { TryEnterFor(kForever); }

bool CountedLock::TryEnterFor(unsigned timeoutMs) {
    const std::thread::id me = std::this_thread::get_id();
    std::unique_lock<std::mutex> l(mutex_);
    if (owner_ == me) {
        ++count_;
        return true;
    }
    auto free = [this] { return count_ == 0; };
    if (timeoutMs == kForever)
        released_.wait(l, free);
    else if (!released_.wait_for(l, std::chrono::milliseconds(timeoutMs), free))
        return false;
    owner_ = me;
    count_ = 1;
    return true;
}

void CountedLock::Leave() {
    std::lock_guard<std::mutex> l(mutex_);
    if (owner_ != std::this_thread::get_id()) return;
    if (--count_ == 0) {
        owner_ = std::thread::id{};
        released_.notify_all();
    }
}

int CountedLock::Count() const {
    std::lock_guard<std::mutex> l(mutex_);
    return count_;
}

bool CountedLock::HeldByMe() const {
    std::lock_guard<std::mutex> l(mutex_);
    return owner_ == std::this_thread::get_id();
}

}  // namespace kelvora
