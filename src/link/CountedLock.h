#pragma once
#include <atomic>
#include <mutex>
#include <thread>

namespace kelvora {

// A lock its owner may enter again; another thread blocks until the owner's
// entry count is back to 0.
class CountedLock {
public:
    void Enter();
    void Leave();
    int Count() const { return count_.load(); }
    bool HeldByMe() const { return owner_.load() == std::this_thread::get_id(); }

private:
    std::mutex mutex_;
    std::atomic<std::thread::id> owner_{};
    std::atomic<int> count_{0};
};

class LockGuard {
public:
    explicit LockGuard(CountedLock& lock) : lock_(lock) { lock_.Enter(); }
    ~LockGuard() { lock_.Leave(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    CountedLock& lock_;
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
