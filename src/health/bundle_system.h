#pragma once
// What the support bundle asks of the system it runs on: bundle_system.cpp
// (POSIX, the archive through libzip) or win32/bundle_system.cpp (Windows,
// the archive through ZipWriter).
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelvora::health::detail {

// Larger files are no log of ours.
inline constexpr size_t kMaxInputBytes = 64u * 1024 * 1024;

// The bytes of a regular file; a symbolic link, a pipe or a device is never
// opened or waited on.
std::optional<std::string> ReadRegularFile(const std::string& path);
// A regular file itself, not a link to one.
bool IsRegularFile(const std::string& path);
// The zip of `entries` in memory, or nothing with `problem` set.
std::optional<std::string> Archive(const std::vector<std::pair<std::string, std::string>>& entries,
                                   std::string& problem);

}  // namespace kelvora::health::detail
