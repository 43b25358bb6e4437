#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/process.h"

namespace kelvora::platform {

InstanceLock::~InstanceLock() { Release(); }

std::string InstanceLock::DefaultPath(const std::string& name) {
    std::string dir = EnvOr("XDG_RUNTIME_DIR", "/tmp");
    return dir + "/" + name + "-" + std::to_string(static_cast<unsigned long>(getuid())) + ".lock";
}

InstanceLock::Result InstanceLock::Acquire(const std::string& path) {
    Release();
    // O_NOFOLLOW: in a shared /tmp somebody else's link must not make us
    // create or lock a file elsewhere.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return Result::Failed;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return Result::Failed;
    }
    int rc;
    do {
        rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        bool busy = errno == EWOULDBLOCK;
        close(fd);
        return busy ? Result::HeldElsewhere : Result::Failed;
    }
    fd_ = fd;
    return Result::Acquired;
}

void InstanceLock::Release() {
    if (fd_ < 0) return;
    close(fd_);  // closing the only descriptor drops the lock
    fd_ = -1;
}

}  // namespace kelvora::platform
