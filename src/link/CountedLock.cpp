/*
 * Implements a reentrant lock with first-come-first-served entry. Each outside thread takes a
 * ticket and queues it in waiting_. It enters only when count_ is 0 and its own ticket is at the
 * front of the queue. When the owner calls Leave, the count goes down, and at 0 every waiter is
 * woken to recheck its turn.
 */
#include "link/CountedLock.h"

#include <algorithm>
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
    // Tickets grow by one per attempt, so the queue order is the order of arrival.
    const uint64_t ticket = nextTicket_++;
    waiting_.push_back(ticket);
    auto myTurn = [&] { return count_ == 0 && waiting_.front() == ticket; };
    bool entered = true;
    if (timeoutMs == kForever)
        released_.wait(l, myTurn);
    else
        entered = released_.wait_for(l, std::chrono::milliseconds(timeoutMs), myTurn);
    // The ticket is removed whether or not the thread entered, so a waiter that timed out does not
    // block those behind it.
    waiting_.erase(std::find(waiting_.begin(), waiting_.end(), ticket));
    if (!entered) {
        // The one behind may be first in line now.
        released_.notify_all();
        return false;
    }
    owner_ = me;
    count_ = 1;
    return true;
}

void CountedLock::Leave() {
    std::lock_guard<std::mutex> l(mutex_);
    // A call from a thread that does not own the lock is ignored.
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

size_t CountedLock::Waiting() const {
    std::lock_guard<std::mutex> l(mutex_);
    return waiting_.size();
}

bool CountedLock::HeldByMe() const {
    std::lock_guard<std::mutex> l(mutex_);
    return owner_ == std::this_thread::get_id();
}

}  // namespace kelvora
