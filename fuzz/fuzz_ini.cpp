// The INI reader and writer, and the language lookup over them, on a file
// of any content: a value written reads back as written, every other key of
// the file keeps its value, and a looked-up text never exceeds 999
// characters.
//
// Input: the file's bytes, then three parts after the last three zero bytes:
//   file \0 section \0 key \0 value
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "i18n/language.h"
#include "platform/codepage.h"
#include "platform/ini_file.h"

using namespace kelvora;

namespace {

constexpr size_t kWholeValue = 1 << 20;

// The finding, with every byte outside printable ASCII as \xHH.
[[noreturn]] void Fail(const std::string& what) {
    std::string shown;
    for (unsigned char c : what) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        shown += c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c)) : std::string(hex);
    }
    std::fprintf(stderr, "%s\n", shown.c_str());
    std::abort();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) Fail("cannot write the scratch file");
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) Fail("cannot write the scratch file");
        done += static_cast<size_t>(n);
    }
    close(fd);
}

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

bool ValidUtf8(const std::string& s) { return platform::Utf16LeToUtf8(platform::Utf8ToUtf16Le(s)) == s; }

// A value the file gives back unchanged: no blanks around it, no quotes
// around it (both belong to the file's syntax), nothing a UTF-16 file
// cannot hold.
bool RoundTrips(const std::string& value) {
    if (Trim(value) != value || !ValidUtf8(value)) return false;
    return !(value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front());
}

// Every section and key name the file seems to use, as (section, key) pairs.
std::vector<std::pair<std::string, std::string>> NamesIn(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> names;
    std::string section;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = Trim(text.substr(start, end - start));
        if (!line.empty() && line.back() == '\r') line = Trim(line.substr(0, line.size() - 1));
        if (!line.empty() && line[0] == '[') {
            section =
                Trim(line.substr(1, line.find(']') == std::string::npos ? std::string::npos : line.find(']') - 1));
        } else if (size_t eq = line.find('='); eq != std::string::npos && !section.empty()) {
            names.emplace_back(section, Trim(line.substr(0, eq)));
        }
        if (names.size() >= 8) break;  // enough to see a neighbour change, few enough to run fast
        start = end + 1;
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t z3 = input.rfind('\0');
    if (z3 == std::string::npos || z3 == 0) return 0;
    const size_t z2 = input.rfind('\0', z3 - 1);
    if (z2 == std::string::npos || z2 == 0) return 0;
    const size_t z1 = input.rfind('\0', z2 - 1);
    if (z1 == std::string::npos) return 0;
    const std::string file = input.substr(0, z1);
    const std::string section = input.substr(z1 + 1, z2 - z1 - 1);
    const std::string key = input.substr(z2 + 1, z3 - z2 - 1);
    const std::string value = input.substr(z3 + 1);

    static const std::string path = fuzz::ScratchDirectory() + "/fuzz.ini";
    WriteFile(path, file);

    // The language lookup reads the same file as a language file.
    for (const std::string& k : {key, std::string("IDC_CLOSE")}) {
        const std::string text = platform::ReadIniString(path, i18n::kStringSection, k, i18n::kNotFound, 1000);
        if (platform::CodePointCount(text) > 999) Fail("a text longer than 999 characters: " + k);
        if (i18n::LookupString(path, k) != i18n::ExpandLineBreaks(text)) Fail("lookup differs from the file");
    }
    (void)i18n::DeclaredLanguage(path);

    const auto names = NamesIn(platform::Utf16LeToUtf8(file) + "\n" + file);
    std::vector<std::string> before;
    for (const auto& [s, k] : names) before.push_back(platform::ReadIniString(path, s, k, "\x01missing", kWholeValue));

    if (!platform::WriteIniString(path, section, key, value)) return 0;

    const std::string back = platform::ReadIniString(path, section, key, "\x01missing", kWholeValue);
    if (RoundTrips(value) && ValidUtf8(section) && ValidUtf8(key) && back != value)
        Fail("written '" + value + "' reads back as '" + back + "'");
    for (size_t i = 0; i < names.size(); ++i) {
        const auto& [s, k] = names[i];
        if (platform::IniNamesEqual(s, Trim(section)) && platform::IniNamesEqual(k, Trim(key))) continue;
        const std::string after = platform::ReadIniString(path, s, k, "\x01missing", kWholeValue);
        if (after != before[i])
            Fail("[" + s + "] " + k + " was '" + before[i] + "', after writing [" + section + "] " + key + " it is '" +
                 after + "'");
    }
    return 0;
}
