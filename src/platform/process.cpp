/*
 * Linux helpers for the process, time and user directories. The program path comes from
 * /proc/self/exe. Ids come from getpid and the kernel thread id. Local time and UTC offset come
 * from localtime_r, and ticks come from the monotonic clock. The config and state directories
 * follow the XDG variables, using EnvOr to treat an empty value as unset.
 */
#include "platform/process.h"

#include <pwd.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

namespace kelvora::platform {

std::string ProgramFilePath() {
    char buf[4096];
    // readlink does not add a terminator, so the string is built from the returned length; zero or
    // an error gives an empty path.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    return std::string(buf, static_cast<size_t>(n));
}

std::string ProgramDirectory() {
    std::string path = ProgramFilePath();
    auto slash = path.rfind('/');
    // "prog" gives ".", "/prog" gives "/", and "/usr/bin/kelvora" gives "/usr/bin".
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

int ProcessId() { return static_cast<int>(getpid()); }

// The kernel thread id, which differs from the process id in any thread but the main one.
int ThreadId() { return static_cast<int>(syscall(SYS_gettid)); }

LocalTime NowLocal() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm parts{};
    localtime_r(&ts.tv_sec, &parts);
    // tm_year counts from 1900 and tm_mon from 0; milliseconds are cut from the nanoseconds.
    return LocalTime{parts.tm_year + 1900,
                     parts.tm_mon + 1,
                     parts.tm_mday,
                     parts.tm_hour,
                     parts.tm_min,
                     parts.tm_sec,
                     static_cast<int>(ts.tv_nsec / 1000000),
                     parts.tm_wday};
}

int LocalUtcOffsetMinutes(std::time_t t) {
    std::tm parts{};
    localtime_r(&t, &parts);
    // tm_gmtoff is seconds east of UTC, so 3600 gives 60 and -18000 gives -300.
    return static_cast<int>(parts.tm_gmtoff / 60);
}

uint64_t TickCount() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Example: 2 s and 500000000 ns give 2500.
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec / 1000000);
}

void SleepMs(unsigned ms) {
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // nanosleep writes the time still left into ts, so an interrupted sleep resumes with only that
    // remainder.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : fallback;
}

std::string UserConfigDirectory() {
    std::string xdg = EnvOr("XDG_CONFIG_HOME", "");
    // A relative XDG_CONFIG_HOME is ignored and the home-based default is used.
    if (!xdg.empty() && xdg[0] == '/') return xdg;
    std::string home = EnvOr("HOME", "");
    if (home.empty()) {
        // With HOME unset or empty, the home directory comes from the user's passwd entry.
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    }
    return home.empty() ? std::string() : home + "/.config";
}

std::string UserStateDirectory() {
    std::string home = EnvOr("HOME", "");
    // Empty only when XDG_STATE_HOME and HOME are both unset or empty.
    return EnvOr("XDG_STATE_HOME", home.empty() ? std::string() : home + "/.local/state");
}

}  // namespace kelvora::platform
