/*
 * Tests a per-path lock that admits one holder at a time, and a channel that a second start uses
 * to knock on the holder. The lock is checked between two objects in one process and against
 * forked children that act as other starts. The tests cover refusal while the lock is held,
 * freeing by Release, by destruction and by the holder being killed, refusal of symlinks and
 * unusable paths, and the default path built from XDG_RUNTIME_DIR. The channel tests count knocks
 * through a listener callback, both before and after a stopped or killed listener.
 */
#include "platform/instance_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/raise_channel.h"
#include "support/temp_dir.h"

namespace kelvora::platform {
namespace {

using Result = InstanceLock::Result;

// Runs Acquire in a child process (another copy of the program) and returns
// what it got there.
Result AcquireInOtherProcess(const std::string& path) {
    // The child takes the lock in its own process and reports the Result through its exit status,
    // so each enumerator's value must fit in 0..255. _exit skips atexit handlers and static
    // destructors, so the child does not run the parent's test teardown.
    pid_t pid = fork();
    if (pid == 0) {
        InstanceLock lock;
        _exit(static_cast<int>(lock.Acquire(path)));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child that is killed by a signal, or that does not exit normally, counts as Failed.
    return WIFEXITED(status) ? static_cast<Result>(WEXITSTATUS(status)) : Result::Failed;
}

TEST(InstanceLock, SecondHolderIsRefusedUntilTheFirstReleases) {
    test::TempDir dir;
    const std::string path = dir.File("app.lock");
    InstanceLock first, second;
    ASSERT_EQ(first.Acquire(path), Result::Acquired);
    // A second object in the same process is refused as well, and the refusal leaves it holding
    // nothing.
    EXPECT_EQ(second.Acquire(path), Result::HeldElsewhere);
    EXPECT_FALSE(second.Held());
    EXPECT_EQ(AcquireInOtherProcess(path), Result::HeldElsewhere);
    EXPECT_TRUE(first.Held());

    // The child in AcquireInOtherProcess has exited before waitpid returns, so its lock is gone
    // before second.Acquire runs.
    first.Release();
    EXPECT_EQ(AcquireInOtherProcess(path), Result::Acquired);
    EXPECT_EQ(second.Acquire(path), Result::Acquired);
}

TEST(InstanceLock, DestructionReleases) {
    test::TempDir dir;
    const std::string path = dir.File("app.lock");
    {
        InstanceLock lock;
        ASSERT_EQ(lock.Acquire(path), Result::Acquired);
    }
    InstanceLock again;
    EXPECT_EQ(again.Acquire(path), Result::Acquired);
}

TEST(InstanceLock, AKilledHolderLeavesNoLockBehind) {
    test::TempDir dir;
    const std::string path = dir.File("app.lock");
    // The pipe makes the parent wait until the child has tried Acquire, so the HeldElsewhere check
    // cannot run before the child holds the lock.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        InstanceLock lock;
        char ok = lock.Acquire(path) == Result::Acquired ? 1 : 0;
        if (write(ready[1], &ok, 1) != 1) _exit(1);
        // The child keeps the lock by blocking in pause until SIGKILL arrives. Its destructor
        // never runs, so only the death of the process can free the lock.
        for (;;) pause();
    }
    close(ready[1]);
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    close(ready[0]);
    ASSERT_EQ(ok, 1);

    InstanceLock lock;
    EXPECT_EQ(lock.Acquire(path), Result::HeldElsewhere);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    EXPECT_TRUE(test::FileExists(path));  // the file stays; the lock went with the process
    // The same object that was refused a moment earlier now acquires; the file left on disk does
    // not count as held.
    EXPECT_EQ(lock.Acquire(path), Result::Acquired);
}

TEST(InstanceLock, RefusesLinksAndUnusablePaths) {
    test::TempDir dir;
    const std::string target = dir.File("elsewhere");
    const std::string link = dir.File("app.lock");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    InstanceLock lock;
    // A symlink at the lock path is refused rather than followed, and the missing target shows
    // that nothing was created through the link.
    EXPECT_EQ(lock.Acquire(link), Result::Failed);
    EXPECT_FALSE(test::FileExists(target));
    // A path under a missing directory and a path that names a directory both fail, and Held stays
    // false after every failure.
    EXPECT_EQ(lock.Acquire(dir.File("missing/app.lock")), Result::Failed);
    EXPECT_EQ(lock.Acquire(dir.path()), Result::Failed);
    EXPECT_FALSE(lock.Held());
}

TEST(InstanceLock, DefaultPathIsPerUserInTheRuntimeDirectory) {
    // The variable is saved and put back at the end so later tests see the environment as it was;
    // if it was unset at the start, it stays unset after unsetenv.
    const char* saved = getenv("XDG_RUNTIME_DIR");
    std::string savedValue = saved ? saved : "";
    const std::string uid = std::to_string(getuid());

    setenv("XDG_RUNTIME_DIR", "/run/user/test", 1);
    // The name has the form "<dir>/<name>-<uid>.lock". For uid 1000 this gives
    // /run/user/test/kelvora-1000.lock. Without the variable, /tmp is used with the same per-user
    // name.
    EXPECT_EQ(InstanceLock::DefaultPath("kelvora"), "/run/user/test/kelvora-" + uid + ".lock");
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(InstanceLock::DefaultPath("kelvora"), "/tmp/kelvora-" + uid + ".lock");

    if (saved) setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
}

// A second start knocks once per start; nobody listening, or a channel
// stopped (the window closed), is a knock that goes nowhere; a socket file a
// killed holder left behind does not keep the next holder from listening.
TEST(RaiseChannel, EachKnockReachesTheListenerOnce) {
    test::TempDir dir;
    const std::string path = dir.File("app.lock");
    // With no listener on the path, a knock returns false.
    EXPECT_FALSE(RaiseChannel::Knock(path));
    std::atomic<int> knocks{0};
    // waitFor polls up to 500 times, 2 ms apart, about one second in all. It asks for exactly
    // count knocks, so a knock delivered twice also fails the check.
    const auto waitFor = [&](int count) {
        for (int i = 0; i < 500 && knocks.load() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return knocks.load() == count;
    };
    {
        RaiseChannel channel;
        // The counter is atomic because waitFor reads it on the test thread while the callback
        // increments it.
        ASSERT_TRUE(channel.Listen(path, [&] { ++knocks; }));
        EXPECT_TRUE(RaiseChannel::Knock(path));
        EXPECT_TRUE(waitFor(1));
        // From another process, as a second start is.
        pid_t pid = fork();
        // The child reports Knock's result through its exit status, 0 for true.
        if (pid == 0) _exit(RaiseChannel::Knock(path) ? 0 : 1);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_TRUE(waitFor(2));
    }
    // Once channel leaves its scope, it no longer listens and a knock is false again.
    EXPECT_FALSE(RaiseChannel::Knock(path));
    // A holder killed without stopping leaves its socket file behind.
    pid_t pid = fork();
    if (pid == 0) {
        RaiseChannel channel;
        // The child exits with Listen's result without stopping the channel, because _exit skips
        // the destructor, so its socket file stays on disk.
        _exit(channel.Listen(path, [] {}) ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    RaiseChannel next;
    // Listen must succeed over the file left behind, and the knock count must go from 2 to exactly
    // 3.
    ASSERT_TRUE(next.Listen(path, [&] { ++knocks; }));
    EXPECT_TRUE(RaiseChannel::Knock(path));
    EXPECT_TRUE(waitFor(3));
}

}  // namespace
}  // namespace kelvora::platform
