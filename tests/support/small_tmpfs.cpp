/*
 * Gives a disk-full test a tmpfs of the requested size, mounted on a "disk" directory inside its
 * own TempDir. The constructor makes the mount point, moves this thread into a new mount
 * namespace, makes every mount private and then mounts; the first failure stores skipReason_ and
 * leaves mounted_ false. Fill then writes until the disk refuses. The destructor body unmounts
 * before the TempDir member is destroyed, so the directory is removed only after the mount is
 * gone.
 */
#include "support/small_tmpfs.h"

#ifdef _WIN32
namespace kelvora::test {

// No mount namespaces on Windows: the disk-full tests skip.
SmallTmpfs::SmallTmpfs(size_t) : path_(dir_.File("disk")) { skipReason_ = "no small disk of its own on Windows"; }
SmallTmpfs::~SmallTmpfs() = default;
// Without a mount there is nothing to fill, so this never reports full.
bool SmallTmpfs::Fill() { return false; }
std::string SmallTmpfs::Listing() const { return {}; }

}  // namespace kelvora::test
#else
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace kelvora::test {

SmallTmpfs::SmallTmpfs(size_t bytes) : path_(dir_.File("disk")) {
    if (mkdir(path_.c_str(), 0755) != 0) {
        skipReason_ = std::string("cannot create the mount point: ") + std::strerror(errno);
        return;
    }
    // A private copy of the mount table, with nothing propagating back out.
    if (unshare(CLONE_NEWNS) != 0) {
        skipReason_ = std::string("no mount namespace (needs root): ") + std::strerror(errno);
        return;
    }
    // Recursive and private, so the tmpfs mounted next cannot propagate to the parent namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        skipReason_ = std::string("cannot make the mounts private: ") + std::strerror(errno);
        return;
    }
    // For 16384 bytes this gives "size=16384,mode=0755".
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (mount("kelvora-test", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        skipReason_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        return;
    }
    mounted_ = true;
}

SmallTmpfs::~SmallTmpfs() {
    // A lazy detach succeeds even while a file on the tmpfs is still open.
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
}

bool SmallTmpfs::Fill() {
    const int fd = open(File("filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    // An open refused with ENOSPC means the disk is already full.
    if (fd < 0) return errno == ENOSPC;
    const std::vector<char> block(4096, 'f');
    // Whole blocks first, then single bytes for the tail of the last page.
    for (size_t chunk : {block.size(), size_t{1}}) {
        while (true) {
            // Partial writes simply loop again; only 0 or an error other than EINTR ends a chunk
            // size.
            const ssize_t n = write(fd, block.data(), chunk);
            if (n > 0) continue;
            if (n < 0 && errno == EINTR) continue;
            break;
        }
    }
    // Full only when the last write failed with ENOSPC.
    const bool full = errno == ENOSPC;
    close(fd);
    return full;
}

std::string SmallTmpfs::Listing() const {
    std::vector<std::string> names;
    if (DIR* dir = opendir(path_.c_str())) {
        while (dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            // The filler is left out, so only what the code under test wrote is listed.
            if (name != "." && name != ".." && name != "filler") names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    std::string all;
    // Each name is followed by a space, e.g. "a b "; an empty or unreadable directory gives "".
    for (const auto& n : names) all += n + " ";
    return all;
}

}  // namespace kelvora::test
#endif
