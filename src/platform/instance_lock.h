#pragma once
#include <string>

namespace kelvora::platform {

// Single-instance guard: an exclusive flock on a lock file. The kernel drops
// the lock when the holder's descriptor closes, so it is released at exit even
// when the process is killed; a stale file left behind never blocks a start.
// On Windows a named mutex in the session's namespace stands for the file:
// it lives while its holder's handle is open, and the system closes that at
// exit too.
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
    // one machine each run their own copy. On Windows "Local\\<name>": per
    // log-on session.
    static std::string DefaultPath(const std::string& name);

    // Creates the file when needed (never through a symbolic link) and takes
    // the lock without waiting. Calling it while holding a lock releases that
    // one first. On Windows the path names the mutex (a file path is turned
    // into a name of its own).
    Result Acquire(const std::string& path);
    void Release();
#ifdef _WIN32
    bool Held() const { return mutex_ != nullptr; }

private:
    void* mutex_ = nullptr;
#else
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
#endif
};

}  // namespace kelvora::platform
