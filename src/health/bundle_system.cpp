// The support bundle on POSIX systems: files opened without following links,
// uname, and the archive written by libzip.
#include "health/bundle_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>

#include "health/SupportBundle.h"

namespace kelvora::health {

namespace detail {

// O_NOFOLLOW makes the open fail on a symbolic link at the path itself, and O_NONBLOCK keeps a
// pipe or device from hanging the open; fstat then turns away anything that is not a regular file
// or is larger than kMaxInputBytes.
std::optional<std::string> ReadRegularFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) > kMaxInputBytes) {
        close(fd);
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried; any other error gives nothing rather than
        // partial bytes.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
        // A file that grows while it is read stops being read once it passes kMaxInputBytes, so at
        // most one buffer beyond the limit is kept.
        if (bytes.size() > kMaxInputBytes) break;
    }
    close(fd);
    return bytes;
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    // lstat reports on the link itself, so a symbolic link to a regular file gives false.
    return lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {

// The message is copied into a string before zip_error_fini releases the error.
std::string ZipMessage(zip_error_t* error) {
    std::string text = zip_error_strerror(error);
    zip_error_fini(error);
    return text;
}

}  // namespace

std::optional<std::string> Archive(const std::vector<std::pair<std::string, std::string>>& entries,
                                   std::string& problem) {
    zip_error_t error;
    zip_error_init(&error);
    // The archive is written into an empty, growable memory source rather than into a file.
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer) {
        problem = ZipMessage(&error);
        return std::nullopt;
    }
    zip_t* archive = zip_open_from_source(buffer, ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(buffer);
        problem = ZipMessage(&error);
        return std::nullopt;
    }
    zip_error_fini(&error);
    zip_source_keep(buffer);  // outlives the archive: the bytes are read from it after closing
    for (const auto& [name, content] : entries) {
        zip_source_t* file = zip_source_buffer(archive, content.data(), content.size(), 0);
        if (!file || zip_file_add(archive, name.c_str(), file, ZIP_FL_ENC_UTF_8) < 0) {
            // A source that zip_file_add did not take must be freed here; on success the archive
            // owns it.
            if (file) zip_source_free(file);
            problem = zip_strerror(archive);
            // zip_discard drops the archive's reference to buffer; the extra reference taken by
            // zip_source_keep is then released by zip_source_free.
            zip_discard(archive);
            zip_source_free(buffer);
            return std::nullopt;
        }
    }
    if (zip_close(archive) < 0) {
        problem = zip_strerror(archive);
        zip_discard(archive);
        zip_source_free(buffer);
        return std::nullopt;
    }
    std::string bytes;
    zip_stat_t st;
    zip_stat_init(&st);
    // After zip_close the buffer source holds the finished archive, and its stat gives the size to
    // read in one call.
    if (zip_source_stat(buffer, &st) < 0 || zip_source_open(buffer) < 0) {
        problem = zip_error_strerror(zip_source_error(buffer));
        zip_source_free(buffer);
        return std::nullopt;
    }
    bytes.resize(static_cast<size_t>(st.size));
    const zip_int64_t read = zip_source_read(buffer, bytes.data(), st.size);
    zip_source_close(buffer);
    zip_source_free(buffer);
    // A short or failed read counts as failure, so a truncated archive is never returned.
    if (read < 0 || static_cast<zip_uint64_t>(read) != st.size) {
        problem = "the archive could not be read back";
        return std::nullopt;
    }
    return bytes;
}

}  // namespace detail

std::string SystemDescription() {
    struct utsname u {};
    if (uname(&u) != 0) return "unknown system";
    return std::string(u.sysname) + " " + u.release + " " + u.machine;
}

}  // namespace kelvora::health
