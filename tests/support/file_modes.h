#pragma once
#ifdef _WIN32
namespace kelvora::test {

// Windows has no root override to drop (and Wine answers with the Linux
// permissions of whoever runs it): nothing to do here.
class ScopedFileModesApply {
public:
    ScopedFileModesApply() {}
    ~ScopedFileModesApply() {}
    ScopedFileModesApply(const ScopedFileModesApply&) = delete;
    ScopedFileModesApply& operator=(const ScopedFileModesApply&) = delete;
};

}  // namespace kelvora::test
#else
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kelvora::test {

// Root passes every permission check; dropping the override from this
// thread's effective set makes file modes apply, so a read-only program
// directory behaves as it does for an ordinary user.
class ScopedFileModesApply {
public:
    ScopedFileModesApply() {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0;
        if (syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        active_ = syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~ScopedFileModesApply() {
        if (active_) syscall(SYS_capset, &header_, saved_);
    }
    ScopedFileModesApply(const ScopedFileModesApply&) = delete;
    ScopedFileModesApply& operator=(const ScopedFileModesApply&) = delete;

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

}  // namespace kelvora::test
#endif
