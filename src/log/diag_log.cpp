#include "log/diag_log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/program_files.h"

namespace kelvora {
namespace {

constexpr size_t kLineChars = 8192;

struct LogState {
    std::mutex lock;
    std::string path;
    std::string fixedPath;  // set by Redirect
    platform::AppendFile file;
};

LogState& State() {
    static LogState state;
    return state;
}

// Opens only a regular file of that very name: a symbolic link or a named
// pipe planted there is never followed or waited on. A new file is readable
// by its owner only; the lines may name the user's plant.
bool OpenLog(LogState& s, const std::string& path) { return s.file.Open(path); }

bool IsRegularFile(const std::string& path) { return platform::KindOfPath(path, false) == platform::PathKind::Regular; }

// The log in the user's state directory, under the same file name.
bool OpenInStateDirectory(LogState& s) {
    std::string stateDir = platform::UserStateDirectory();
    if (stateDir.empty()) return false;
    std::string dir = stateDir + "/kelvora";
    std::string name = s.path.substr(s.path.rfind('/') + 1);
    if (!platform::MakeDirectories(dir)) return false;
    if (!OpenLog(s, dir + "/" + name)) return false;
    s.path = dir + "/" + name;
    return true;
}

// The program's directory may be read-only (a system install): then the
// log goes to the user's state directory. An installed program writes
// nothing beside itself even where it could (run as root).
bool OpenWithFallback(LogState& s) {
    if (s.fixedPath.empty() && platform::RunningProgramFiles().installed) return OpenInStateDirectory(s);
    if (OpenLog(s, s.path)) return true;
    return OpenInStateDirectory(s);
}

void Rotate(LogState& s) {
    s.file.Close();
    // Only our own regular files move; anything else planted among them stays.
    std::string oldest = s.path + "." + std::to_string(diaglog::kKeptFiles);
    if (IsRegularFile(oldest)) platform::RemoveFile(oldest);
    for (int n = diaglog::kKeptFiles; n >= 2; --n) {
        std::string from = s.path + "." + std::to_string(n - 1);
        std::string to = s.path + "." + std::to_string(n);
        if (IsRegularFile(from)) platform::RenameFile(from, to);
    }
    std::string first = s.path + ".1";
    if (IsRegularFile(s.path)) platform::RenameFile(s.path, first);
    OpenLog(s, s.path);
}

void WriteLine(const std::string& message) {
    LogState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.file.IsOpen()) {
        if (s.path.empty()) {
            s.path = s.fixedPath.empty() ? diaglog::PathForProgram(platform::ProgramFilePath()) : s.fixedPath;
            if (s.path.empty()) return;
        }
        if (!OpenWithFallback(s)) return;
    }
    int64_t size = s.file.Size();
    if (size < 0) return;
    if (size >= diaglog::kRotateSize) {
        Rotate(s);
        if (!s.file.IsOpen()) return;
        size = 0;
    }
    std::string out;
    if (size == 0) out = "\xFF\xFE";

    platform::LocalTime t = platform::NowLocal();
    char prefix[128];
    snprintf(prefix, sizeof prefix, "[%05d-%05d] %04d-%02d-%02d %02d:%02d:%02d.%03d : ", platform::ProcessId(),
             platform::ThreadId(), t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond);
    std::string line = prefix;
    size_t room = kLineChars - 3 - platform::CodePointCount(line);
    line += platform::CodePointPrefix(message, room);
    line += "\r\n";
    out += platform::Utf8ToUtf16Le(line);
    s.file.Append(out);
}

// Checked like printf at every caller through WriteLog's own attribute.
__attribute__((format(printf, 1, 0))) std::string Format(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return {};
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    vsnprintf(buf.data(), buf.size(), format, args);
    return std::string(buf.data(), static_cast<size_t>(n));
}

}  // namespace

void WriteLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string message = Format(format, args);
    va_end(args);
    WriteLine(message);
}

void WriteLogA(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string narrow = Format(format, args);
    va_end(args);
    if (narrow.size() > kLineChars - 3) narrow.resize(kLineChars - 3);
    narrow += "\r\n";
    std::string text;
    if (auto converted = platform::LocaleToUtf8(narrow)) {
        text = *converted;
    } else {
        // Bytes the locale cannot read are shown as '?', never dropped silently.
        for (unsigned char c : narrow) text += c < 0x80 ? static_cast<char>(c) : '?';
    }
    WriteLine(platform::CodePointPrefix(text, kLineChars));
}

namespace diaglog {

std::string PathForProgram(const std::string& programPath) {
    if (programPath.empty()) return {};
    size_t slash = programPath.rfind('/');
    size_t dot = programPath.rfind('.');
    // Only a dot in the file name starts an extension.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        return programPath.substr(0, dot) + ".log";
    return programPath + ".log";
}

std::string CurrentPath() {
    LogState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.path;
}

void Redirect(const std::string& path) {
    LogState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.file.Close();
    s.fixedPath = path;
    s.path.clear();
}

}  // namespace diaglog
}  // namespace kelvora
