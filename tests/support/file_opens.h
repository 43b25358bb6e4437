#pragma once
#include <string>
#include <vector>

namespace kelvora::test {

// Counts how often files are opened, as the kernel reports it (inotify), so a
// test sees how often the code under test reads a file without the code
// counting anything itself.
class FileOpens {
public:
    explicit FileOpens(const std::vector<std::string>& paths);
    ~FileOpens();
    FileOpens(const FileOpens&) = delete;
    FileOpens& operator=(const FileOpens&) = delete;

    // Opens of `path` since the last call for it (or since construction).
    int Since(const std::string& path);
    // False when the kernel refused to watch (the counts are then meaningless).
    bool Watching() const { return fd_ >= 0; }

private:
    void Drain();

    int fd_ = -1;
    struct Watch {
        std::string path;
        int wd;
        int opens;
    };
    std::vector<Watch> watches_;
};

}  // namespace kelvora::test
