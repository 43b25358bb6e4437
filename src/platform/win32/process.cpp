#include "platform/process.h"

// shlobj.h builds on windows.h.
// clang-format off
#include <windows.h>
#include <shlobj.h>
// clang-format on

#include <cstdlib>
#include <vector>

#include "platform/win32/wide.h"

namespace kelvora::platform {

std::string ProgramFilePath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) return win32::PortablePath(win32::Narrow(buffer.data(), n));
        if (buffer.size() >= 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
}

std::string ProgramDirectory() {
    std::string path = ProgramFilePath();
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // "C:/kelvora.exe" is in "C:/", not in the drive's current directory "C:".
    if (slash == 2 && path[1] == ':') return path.substr(0, 3);
    return slash == 0 ? "/" : path.substr(0, slash);
}

int ProcessId() { return static_cast<int>(GetCurrentProcessId()); }

int ThreadId() { return static_cast<int>(GetCurrentThreadId()); }

LocalTime NowLocal() {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    return LocalTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds, t.wDayOfWeek};
}

int LocalUtcOffsetMinutes(std::time_t t) {
    // The local calendar parts read back as if they were UTC, less the time itself.
    std::tm local{};
    if (localtime_s(&local, &t) != 0) return 0;
    return static_cast<int>((_mkgmtime(&local) - t) / 60);
}

uint64_t TickCount() { return GetTickCount64(); }

void SleepMs(unsigned ms) { Sleep(ms); }

std::string EnvOr(const char* name, const std::string& fallback) {
    // Read wide, so a value outside the ANSI code page (a user name) stays whole.
    const std::wstring wideName = win32::Widen(name);
    const DWORD n = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (n <= 1) return fallback;
    std::wstring value(n, L'\0');
    const DWORD got = GetEnvironmentVariableW(wideName.c_str(), value.data(), n);
    if (got == 0 || got >= n) return fallback;
    value.resize(got);
    return win32::Narrow(value);
}

namespace {

std::string KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::string result;
    if (SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &path) == S_OK && path)
        result = win32::PortablePath(win32::Narrow(path, wcslen(path)));
    CoTaskMemFree(path);
    return result;
}

}  // namespace

std::string UserConfigDirectory() {
    std::string folder = KnownFolder(FOLDERID_RoamingAppData);
    return folder.empty() ? win32::PortablePath(EnvOr("APPDATA", "")) : folder;
}

std::string UserStateDirectory() {
    std::string folder = KnownFolder(FOLDERID_LocalAppData);
    return folder.empty() ? win32::PortablePath(EnvOr("LOCALAPPDATA", "")) : folder;
}

}  // namespace kelvora::platform
