#include "log/diag_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/codepage.h"
#include "platform/process.h"
#include "platform/program_files.h"

namespace kelvora {
namespace {

constexpr size_t kLineChars = 8192;

struct LogState {
    std::mutex lock;
    std::string path;
    std::string fixedPath;  // set by Redirect
    int fd = -1;
};

LogState& State() {
    static LogState state;
    return state;
}

bool MakeDirs(const std::string& dir) {
    for (size_t i = 1; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/') {
            std::string part = dir.substr(0, i);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    return true;
}

// Opens only a regular file of that very name: a symbolic link or a named
// pipe planted there is never followed or waited on. A new file is readable
// by its owner only; the lines may name the user's plant.
int OpenLog(const std::string& path) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The log in the user's state directory, under the same file name.
int OpenInStateDirectory(LogState& s) {
    std::string home = platform::EnvOr("HOME", "");
    std::string stateDir = platform::EnvOr("XDG_STATE_HOME", home.empty() ? std::string() : home + "/.local/state");
    if (stateDir.empty()) return -1;
    std::string dir = stateDir + "/kelvora";
    std::string name = s.path.substr(s.path.rfind('/') + 1);
    if (!MakeDirs(dir)) return -1;
    int fd = OpenLog(dir + "/" + name);
    if (fd >= 0) s.path = dir + "/" + name;
    return fd;
}

// The program's directory may be read-only (a system install): then the
// log goes to the user's state directory. An installed program writes
// nothing beside itself even where it could (run as root).
int OpenWithFallback(LogState& s) {
    if (s.fixedPath.empty() && platform::RunningProgramFiles().installed) return OpenInStateDirectory(s);
    int fd = OpenLog(s.path);
    if (fd >= 0) return fd;
    return OpenInStateDirectory(s);
}

void Rotate(LogState& s) {
    close(s.fd);
    s.fd = -1;
    // Only our own regular files move; anything else planted among them stays.
    std::string oldest = s.path + "." + std::to_string(diaglog::kKeptFiles);
    if (IsRegularFile(oldest)) unlink(oldest.c_str());
    for (int n = diaglog::kKeptFiles; n >= 2; --n) {
        std::string from = s.path + "." + std::to_string(n - 1);
        std::string to = s.path + "." + std::to_string(n);
        if (IsRegularFile(from)) rename(from.c_str(), to.c_str());
    }
    std::string first = s.path + ".1";
    if (IsRegularFile(s.path)) rename(s.path.c_str(), first.c_str());
    s.fd = OpenLog(s.path);
}

void WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        done += static_cast<size_t>(w);
    }
}

void WriteLine(const std::string& message) {
    LogState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.fd < 0) {
        if (s.path.empty()) {
            s.path = s.fixedPath.empty() ? diaglog::PathForProgram(platform::ProgramFilePath()) : s.fixedPath;
            if (s.path.empty()) return;
        }
        s.fd = OpenWithFallback(s);
        if (s.fd < 0) return;
    }
    struct stat st {};
    if (fstat(s.fd, &st) != 0) return;
    if (st.st_size >= diaglog::kRotateSize) {
        Rotate(s);
        if (s.fd < 0) return;
        st.st_size = 0;
    }
    std::string out;
    if (st.st_size == 0) out = "\xFF\xFE";
    lseek(s.fd, 0, SEEK_END);

    platform::LocalTime t = platform::NowLocal();
    char prefix[128];
    snprintf(prefix, sizeof prefix, "[%05d-%05d] %04d-%02d-%02d %02d:%02d:%02d.%03d : ", platform::ProcessId(),
             platform::ThreadId(), t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond);
    std::string line = prefix;
    size_t room = kLineChars - 3 - platform::CodePointCount(line);
    line += platform::CodePointPrefix(message, room);
    line += "\r\n";
    out += platform::Utf8ToUtf16Le(line);
    WriteAll(s.fd, out);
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
    if (s.fd >= 0) close(s.fd);
    s.fd = -1;
    s.fixedPath = path;
    s.path.clear();
}

}  // namespace diaglog
}  // namespace kelvora
