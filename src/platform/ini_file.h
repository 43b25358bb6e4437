#pragma once
#include <cstddef>
#include <string>
#include <unordered_map>

namespace kelvora::platform {

// Private-profile (INI) files: "[Section]" lines followed by "key=value"
// lines. Section and key names match without regard to case; spaces and tabs
// around names and values are not part of them (nor of the names a caller
// asks for); a value wrapped in a matching
// pair of single or double quotes loses the quotes; lines starting with ';' or
// '#' are comments. Only the first section of a name is used, and in it the
// first line of a key. Files are UTF-8 (a byte-order mark is skipped); files
// saved as UTF-16LE with a byte-order mark are read too and keep their
// encoding when written.

// The value of `key` in `section`, or `defaultValue` when the file, the
// section or the key is missing. Like a fixed buffer of `bufferSize`
// characters with its terminator, the result holds at most bufferSize - 1
// code points (nothing for a size of 0); the default is cut the same way.
std::string ReadIniString(const std::string& path, const std::string& section, const std::string& key,
                          const std::string& defaultValue, size_t bufferSize);

// A whole file read once, for many look-ups (a language file): Get answers as
// ReadIniString would have when the file was read.
class IniFile {
public:
    IniFile() = default;  // as a missing file
    // A missing or unreadable file reads as one without sections.
    explicit IniFile(const std::string& path);

    std::string Get(const std::string& section, const std::string& key, const std::string& defaultValue,
                    size_t bufferSize) const;

private:
    // The first section of each name with the first value of each of its
    // keys, by names folded for case.
    std::unordered_map<std::u32string, std::unordered_map<std::u32string, std::string>> sections_;
};

// Sets `key` in `section` to `value`, creating the file and the section when
// they are missing and keeping every other line as it was. The file is
// replaced through a temporary file in the same directory, so a crash never
// leaves half a file; when the directory is read-only but the file is
// writable, the file is rewritten in place, with room for it reserved first.
// A file that would come out the same is not written at all (true).
// False when nothing was written, the file then exactly as it was, errno
// telling why: the file cannot be read, written or created, the disk is full,
// or (EINVAL) a name or value would break the file's structure (line breaks
// anywhere, '=' in a key, ']' in a section, an empty name, a key starting
// with '[', ';' or '#').
bool WriteIniString(const std::string& path, const std::string& section, const std::string& key,
                    const std::string& value);

// Case-insensitive equality of section or key names: ASCII letters and the
// letters of Latin-1, Greek and Cyrillic with a simple case pair.
bool IniNamesEqual(const std::string& a, const std::string& b);

}  // namespace kelvora::platform
