#pragma once
#include <cstdint>
#include <string>

namespace kelvora {

// Verbosity of the diagnostic log; its low three bits are the level.
constexpr uint32_t TarnDebugFlag = 4;
constexpr bool LogLevelOn(int level) { return static_cast<int>(TarnDebugFlag & 7) >= level; }

// Appends one line (UTF-8 format) to the diagnostic log file, written as
// UTF-16LE with the "[pid-tid] time : " prefix and CR LF.
void WriteLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same for a format in the locale's charset; the line gets its own CR LF,
// so an empty line follows it in the file.
void WriteLogA(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace diaglog {
constexpr long long kRotateSize = 4194304;
constexpr int kKeptFiles = 16;

// The program path with its extension replaced by ".log" (appended when none).
std::string PathForProgram(const std::string& programPath);
// Where lines went last (empty before the first write).
std::string CurrentPath();
// Closes the file and makes the next write open `path` (empty: back to the
// program's own path). Tests point the log into their temporary directory.
void Redirect(const std::string& path);
}  // namespace diaglog

}  // namespace kelvora

// Writes a diagnostic line when its level passes the constant level.
#define TARN_LOG(level, ...)                                                \
    do {                                                                    \
        if (::kelvora::LogLevelOn(level)) ::kelvora::WriteLog(__VA_ARGS__); \
    } while (0)
