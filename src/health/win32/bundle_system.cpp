// The support bundle on Windows: files through the platform layer (a link or
// a device is never read), the version the system reports of itself, and the
// archive written by ZipWriter (no libzip for this build).
#include "health/bundle_system.h"

#include <windows.h>

#include <chrono>

#include "health/SupportBundle.h"
#include "health/local_time.h"
#include "health/zip_writer.h"
#include "link/text_format.h"
#include "platform/files.h"

namespace kelvora::health {

namespace detail {

std::optional<std::string> ReadRegularFile(const std::string& path) {
    if (!IsRegularFile(path)) return std::nullopt;
    std::string bytes;
    if (platform::ReadInputFile(path, kMaxInputBytes, &bytes) != 0) return std::nullopt;
    return bytes;
}

bool IsRegularFile(const std::string& path) { return platform::KindOfPath(path, false) == platform::PathKind::Regular; }

std::optional<std::string> Archive(const std::vector<std::pair<std::string, std::string>>& entries,
                                   std::string& problem) {
    const LocalParts now = ToLocal(std::chrono::system_clock::now());
    return BuildZip(entries, ZipTime{now.year, now.month, now.day, now.hour, now.minute, now.second}, problem);
}

}  // namespace detail

std::string SystemDescription() {
    // GetVersionEx answers what the manifest lets it; ntdll tells the truth.
    OSVERSIONINFOW v{};
    v.dwOSVersionInfoSize = sizeof v;
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    auto rtlGetVersion =
        ntdll ? reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
              : nullptr;
    std::string text = "Windows";
    if (rtlGetVersion && rtlGetVersion(&v) == 0)
        text += FormatText(" %lu.%lu.%lu", v.dwMajorVersion, v.dwMinorVersion, v.dwBuildNumber);
    SYSTEM_INFO info{};
    GetNativeSystemInfo(&info);
    switch (info.wProcessorArchitecture) {
        case PROCESSOR_ARCHITECTURE_AMD64:
            text += " x86_64";
            break;
        case PROCESSOR_ARCHITECTURE_INTEL:
            text += " x86";
            break;
        case PROCESSOR_ARCHITECTURE_ARM64:
            text += " arm64";
            break;
        default:
            break;
    }
    // Wine says which one it is: a fault seen there may be Wine's.
    using WineVersionFn = const char*(CDECL*)();
    auto wineVersion =
        ntdll ? reinterpret_cast<WineVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")))
              : nullptr;
    if (wineVersion) text += std::string(" (Wine ") + wineVersion() + ")";
    return text;
}

}  // namespace kelvora::health
