#pragma once
// Shared by the fuzz targets: a scratch directory of the process's own and a
// diagnostic log that never grows on disk.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "log/diag_log.h"

namespace kelvora::fuzz {

// A directory for this process's files, on /dev/shm when there is one,
// removed when the process ends normally.
class Scratch {
public:
    Scratch() {
        const char* tmp = getenv("TMPDIR");
        const std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (tmp && *tmp ? tmp : "/tmp");
        std::string pattern = base + "/kelvora-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror("kelvora fuzz: mkdtemp");
            std::abort();
        }
        path_ = pattern;
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline const std::string& ScratchDirectory() {
    static const Scratch scratch;
    return scratch.path();
}

// Lines of the diagnostic log go nowhere: the log points into a directory
// that does not exist, and without a home no fallback directory is found.
inline void SilenceDiagnosticLog() {
    unsetenv("HOME");
    unsetenv("XDG_STATE_HOME");
    diaglog::Redirect("/nonexistent/kelvora-fuzz/kelvora.log");
}

}  // namespace kelvora::fuzz
