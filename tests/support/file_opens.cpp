#include "support/file_opens.h"

#ifdef _WIN32
namespace kelvora::test {

// Windows has no inotify: Watching() is false, and the tests that count
// opens do not run there.
FileOpens::FileOpens(const std::vector<std::string>&) {}
FileOpens::~FileOpens() = default;
void FileOpens::Drain() {}
int FileOpens::Since(const std::string&) { return 0; }

}  // namespace kelvora::test
#else
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace kelvora::test {

FileOpens::FileOpens(const std::vector<std::string>& paths) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return;
    for (const auto& path : paths) {
        const int wd = inotify_add_watch(fd_, path.c_str(), IN_OPEN);
        if (wd < 0) {
            close(fd_);
            fd_ = -1;
            return;
        }
        watches_.push_back({path, wd, 0});
    }
}

FileOpens::~FileOpens() {
    if (fd_ >= 0) close(fd_);
}

// The kernel queues the event before open() returns, so everything opened so
// far is in the queue now.
void FileOpens::Drain() {
    if (fd_ < 0) return;
    alignas(inotify_event) char buf[4096];
    for (;;) {
        const ssize_t n = read(fd_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        for (ssize_t at = 0; at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            if (e->mask & IN_OPEN)
                for (auto& w : watches_)
                    if (w.wd == e->wd) ++w.opens;
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
}

int FileOpens::Since(const std::string& path) {
    Drain();
    for (auto& w : watches_)
        if (w.path == path) {
            const int opens = w.opens;
            w.opens = 0;
            return opens;
        }
    return -1;
}

}  // namespace kelvora::test
#endif
