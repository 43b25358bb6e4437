#pragma once
#include <cstdint>
#include <ctime>
#include <string>

namespace kelvora::platform {

// Full path of the running program file, or empty when it cannot be read.
std::string ProgramFilePath();
// Directory of the program file, without a trailing slash.
std::string ProgramDirectory();

int ProcessId();
int ThreadId();

struct LocalTime {
    int year, month, day, hour, minute, second, millisecond;
    int dayOfWeek;  // 0 = Sunday
};
LocalTime NowLocal();

// Minutes the local time zone is ahead of UTC at that time.
int LocalUtcOffsetMinutes(std::time_t t);

// Milliseconds from a monotonic clock; only differences mean anything.
uint64_t TickCount();
void SleepMs(unsigned ms);

// Environment value or the fallback when unset or empty.
std::string EnvOr(const char* name, const std::string& fallback);

// Where the user's own settings go: $XDG_CONFIG_HOME (when absolute) or
// ~/.config; on Windows the roaming application data folder. Empty when
// there is none.
std::string UserConfigDirectory();
// Where the user's logs go: $XDG_STATE_HOME or ~/.local/state; on Windows the
// local application data folder. Empty when there is none.
std::string UserStateDirectory();

}  // namespace kelvora::platform
