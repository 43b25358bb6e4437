#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace kelvora {

// A lock its owner may enter again; another thread blocks until the owner's
// entry count is back to 0. Waiting threads enter in the order they came, so
// a thread that leaves and enters again at once cannot keep out one that has
// been waiting.
class CountedLock {
public:
    static constexpr unsigned kForever = ~0u;

    void Enter();
    // Enter, waiting at most timeoutMs (kForever: without limit) for another
    // owner to leave; false when it did not enter. The owner enters again at once.
    bool TryEnterFor(unsigned timeoutMs);
    void Leave();
    int Count() const;
    bool HeldByMe() const;
    // Threads waiting to enter.
    size_t Waiting() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::thread::id owner_{};
    int count_ = 0;
    std::deque<uint64_t> waiting_;  // tickets, first come first served
    uint64_t nextTicket_ = 0;
};

class LockGuard {
public:
    explicit LockGuard(CountedLock& lock) : lock_(lock) { lock_.Enter(); }
    // Gives up after timeoutMs; Entered() tells whether it holds the lock.
    LockGuard(CountedLock& lock, unsigned timeoutMs) : lock_(lock), entered_(lock_.TryEnterFor(timeoutMs)) {}
    ~LockGuard() {
        if (entered_) lock_.Leave();
    }
    bool Entered() const { return entered_; }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    CountedLock& lock_;
    bool entered_ = true;
};

// A value whose copies are taken under its own lock.
template <class T>
class LockedValue {
public:
    explicit LockedValue(T initial = T{}) : value_(std::move(initial)) {}
    T Get() const {
        std::lock_guard<std::mutex> g(mutex_);
        return value_;
    }
    void Set(T v) {
        std::lock_guard<std::mutex> g(mutex_);
        value_ = std::move(v);
    }
    template <class F>
    auto Update(F&& f) {
        std::lock_guard<std::mutex> g(mutex_);
        return f(value_);
    }

private:
    mutable std::mutex mutex_;
    T value_;
};

}  // namespace kelvora
