#include "platform/instance_lock.h"

#include <windows.h>

#include "platform/win32/wide.h"

namespace kelvora::platform {
namespace {

constexpr const char* kSessionNamespace = "Local\\";

// A mutex name holds no '\' after its namespace: a file path given instead
// becomes one name of its own (the same path, the same name).
std::wstring MutexName(const std::string& path) {
    const std::string prefix = kSessionNamespace;
    if (path.compare(0, prefix.size(), prefix) == 0 && path.find('\\', prefix.size()) == std::string::npos)
        return win32::Widen(path);
    std::string name = path;
    for (char& c : name)
        if (c == '\\' || c == '/' || c == ':') c = '_';
    return win32::Widen(prefix + "kelvora-lock-" + name);
}

}  // namespace

InstanceLock::~InstanceLock() { Release(); }

std::string InstanceLock::DefaultPath(const std::string& name) { return kSessionNamespace + name; }

InstanceLock::Result InstanceLock::Acquire(const std::string& path) {
    Release();
    if (path.empty()) return Result::Failed;
    // The object lives while any handle to it is open: whoever created it
    // holds the instance, and the system closes the handle when it exits.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, MutexName(path).c_str());
    if (!mutex) return GetLastError() == ERROR_ACCESS_DENIED ? Result::HeldElsewhere : Result::Failed;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return Result::HeldElsewhere;
    }
    mutex_ = mutex;
    return Result::Acquired;
}

void InstanceLock::Release() {
    if (!mutex_) return;
    CloseHandle(static_cast<HANDLE>(mutex_));
    mutex_ = nullptr;
}

}  // namespace kelvora::platform
