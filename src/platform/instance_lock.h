#pragma once
#include <string>

namespace kelvora::platform {

// Single-instance guard: an exclusive flock on a lock file. The kernel drops
// the lock when the holder's descriptor closes, so it is released at exit even
// when the process is killed; a stale file left behind never blocks a start.
class InstanceLock {
public:
    enum class Result {
        Acquired,       // this object holds the lock now
        HeldElsewhere,  // another holder (another copy of the program) has it
        Failed,         // the lock file could not be opened or locked
    };

    InstanceLock() = default;
    ~InstanceLock();  // releases the lock
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // "<$XDG_RUNTIME_DIR or /tmp>/<name>-<uid>.lock": per user, so two users of
    // one machine each run their own copy.
    static std::string DefaultPath(const std::string& name);

    // Creates the file when needed (never through a symbolic link) and takes
    // the lock without waiting. Calling it while holding a lock releases that
    // one first.
    Result Acquire(const std::string& path);
    void Release();
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace kelvora::platform
