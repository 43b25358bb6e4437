#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kelvora::platform {
namespace {

// Keeps the errno of the first failure across the clean-up calls after it.
class KeepErrno {
public:
    KeepErrno() : saved_(errno) {}
    ~KeepErrno() { errno = saved_; }
    KeepErrno(const KeepErrno&) = delete;
    KeepErrno& operator=(const KeepErrno&) = delete;

private:
    int saved_;
};

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool WriteAllAt(int fd, const std::string& bytes, off_t offset) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool ReadAllAt(int fd, std::string& bytes) {
    char buf[65536];
    for (off_t offset = 0;;) {
        ssize_t n = pread(fd, buf, sizeof buf, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        bytes.append(buf, static_cast<size_t>(n));
        offset += n;
    }
}

// For a directory that takes no new file: rewrites the file itself. Room for
// a longer text is reserved before the first byte changes, so a full disk
// leaves the file as it was; a write that fails anyway puts the old bytes back.
bool RewriteInPlace(int fd, const std::string& bytes) {
    struct stat st {};
    std::string old;
    if (fstat(fd, &st) != 0 || !ReadAllAt(fd, old)) return false;
    const off_t oldSize = st.st_size;
    const off_t newSize = static_cast<off_t>(bytes.size());
    if (newSize > oldSize) {
        if (int rc = posix_fallocate(fd, 0, newSize); rc != 0) {
            (void)ftruncate(fd, oldSize);  // an emulated reservation may have grown it
            errno = rc;
            return false;
        }
    }
    if (!WriteAllAt(fd, bytes, 0) || (newSize < oldSize && ftruncate(fd, newSize) != 0) || fdatasync(fd) != 0) {
        KeepErrno keep;
        (void)WriteAllAt(fd, old, 0);
        (void)ftruncate(fd, oldSize);
        return false;
    }
    return true;
}

}  // namespace

PathKind KindOfPath(const std::string& path, bool followLinks) {
    struct stat st {};
    if ((followLinks ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0) return PathKind::Missing;
    if (S_ISREG(st.st_mode)) return PathKind::Regular;
    if (S_ISDIR(st.st_mode)) return PathKind::Directory;
    return PathKind::Other;
}

bool CanReadAndWrite(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    return true;
}

bool MakeDirectories(const std::string& dir) {
    for (size_t i = 1; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/') {
            std::string part = dir.substr(0, i);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    return true;
}

std::vector<std::string> RegularFilesIn(const std::string& directory) {
    std::vector<std::string> names;
    DIR* dir = opendir(directory.c_str());
    if (!dir) return names;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (KindOfPath(directory + "/" + name) == PathKind::Regular) names.push_back(std::move(name));
    }
    closedir(dir);
    return names;
}

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

bool RenameFile(const std::string& from, const std::string& to) { return rename(from.c_str(), to.c_str()) == 0; }

int ReadWholeFile(const std::string& path, std::string* bytes) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
    struct stat st {};
    const bool statOk = fstat(fd, &st) == 0;
    if (!statOk || !S_ISREG(st.st_mode)) {
        if (statOk) errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        KeepErrno keep;
        close(fd);
        return -1;
    }
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            KeepErrno keep;
            close(fd);
            return -1;
        }
        if (n == 0) break;
        bytes->append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return 1;
}

bool ReplaceFileContents(const std::string& path, const std::string& bytes) {
    // Replace the file a symbolic link points to, not the link.
    std::string target = path;
    if (char* real = realpath(path.c_str(), nullptr)) {
        target = real;
        free(real);
    }
    struct stat st {};
    if (stat(target.c_str(), &st) != 0) {
        if (errno != ENOENT) return false;
        // A new file: nothing to lose if the write stops half-way.
        int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) return false;
        bool ok = WriteAll(fd, bytes);
        ok = close(fd) == 0 && ok;
        if (!ok) {
            KeepErrno keep;
            unlink(target.c_str());
        }
        return ok;
    }
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return false;
    }

    // A file the user cannot write stays as it is, even in a writable directory.
    int existing = open(target.c_str(), O_RDWR | O_CLOEXEC);
    if (existing < 0) return false;

    size_t slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temp = dir + "/." + base + ".XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        // Only a directory that refuses new files sends the write to the file
        // itself; a full disk or any other trouble leaves it alone.
        bool ok = false;
        if (errno == EACCES || errno == EPERM) ok = RewriteInPlace(existing, bytes);
        KeepErrno keep;
        close(existing);
        return ok;
    }
    bool ok = WriteAll(fd, bytes);
    if (ok) {
        (void)fchmod(fd, st.st_mode & 07777);
        if (geteuid() == 0) (void)fchown(fd, st.st_uid, st.st_gid);
        ok = fdatasync(fd) == 0;
    }
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temp.c_str(), target.c_str()) == 0;
    KeepErrno keep;
    if (!ok) unlink(temp.c_str());
    close(existing);
    return ok;
}

namespace {

// strerror_r comes in two shapes (GNU returns the text, XSI an int).
[[maybe_unused]] const char* Picked(int rc, const char* buffer) { return rc == 0 ? buffer : "unknown error"; }
[[maybe_unused]] const char* Picked(const char* text, const char*) { return text; }

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A new file of ours beside `path` (never an existing one, never through a
// link), its name in `temp`; -1 with errno set when the directory takes none.
int CreateTemporaryBeside(const std::string& path, mode_t mode, std::string& temp) {
    static std::atomic<unsigned> counter{0};
    const size_t slash = path.rfind('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp =
            DirectoryOf(path) + "/." + base + "." + std::to_string(getpid()) + "-" + std::to_string(++counter) + ".tmp";
        const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// What stands at an output path may be replaced: nothing, a link (replaced,
// not followed), or a regular file the user may write.
int CheckReplaceable(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (S_ISLNK(st.st_mode)) return 0;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    const int fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    close(fd);
    return 0;
}

}  // namespace

std::string ErrorText(int error) {
    char buffer[256] = "";
    return Picked(strerror_r(error, buffer, sizeof buffer), buffer);
}

int ReadInputFile(const std::string& path, size_t maxBytes, std::string* bytes) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st {};
    int error = 0;
    if (fstat(fd, &st) != 0)
        error = errno;
    else if (S_ISDIR(st.st_mode))
        error = EISDIR;
    else if (!S_ISREG(st.st_mode))
        error = EINVAL;
    else if (static_cast<uint64_t>(st.st_size) > maxBytes)
        error = EFBIG;
    std::string read;
    char buffer[65536];
    while (error == 0) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        read.append(buffer, static_cast<size_t>(n));
        // A file that grows while it is read is refused all the same.
        if (read.size() > maxBytes) error = EFBIG;
    }
    close(fd);
    if (error == 0) *bytes = std::move(read);
    return error;
}

int CheckOutputPath(const std::string& path) {
    if (path.empty()) return ENOENT;
    if (const int error = CheckReplaceable(path)) return error;
    std::string temp;
    const int fd = CreateTemporaryBeside(path, 0600, temp);
    if (fd < 0) return errno;
    close(fd);
    unlink(temp.c_str());
    return 0;
}

int WriteOutputFile(const std::string& path, const std::string& bytes, bool ownerOnly) {
    if (path.empty()) return ENOENT;
    if (const int error = CheckReplaceable(path)) return error;
    std::string temp;
    const int fd = CreateTemporaryBeside(path, ownerOnly ? 0600 : 0666, temp);
    if (fd < 0) return errno;
    struct stat st {};
    if (!ownerOnly && lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) (void)fchmod(fd, st.st_mode & 07777);
    int error = WriteAll(fd, bytes) && fsync(fd) == 0 ? 0 : errno;
    if (close(fd) != 0 && error == 0) error = errno;
    // rename replaces whatever the name was, a symbolic link included, without following it.
    if (error == 0 && rename(temp.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) unlink(temp.c_str());
    return error;
}

bool AppendFile::Open(const std::string& path) {
    Close();
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) return false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

bool AppendFile::IsOpen() const { return fd_ >= 0; }

void AppendFile::Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

int64_t AppendFile::Size() const {
    struct stat st {};
    if (fd_ < 0 || fstat(fd_, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

bool AppendFile::Append(const std::string& bytes) {
    if (fd_ < 0) return false;
    lseek(fd_, 0, SEEK_END);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = write(fd_, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += static_cast<size_t>(w);
    }
    return true;
}

}  // namespace kelvora::platform
