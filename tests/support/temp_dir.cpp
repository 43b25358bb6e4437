/*
 * Makes a uniquely named scratch directory per test and removes it, with everything in it, on
 * destruction. ReadFile, WriteFile and FileExists handle whole files as raw bytes.
 */
#include "support/temp_dir.h"

#ifndef _WIN32
#include <unistd.h>
#endif

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace kelvora::test {

#ifdef _WIN32
// Windows has no mkdtemp: a fresh name in the user's temporary folder, with
// '/' between names as the code under test writes paths.
TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The counter keeps names distinct even if random_device repeats a value.
        const std::string name = "kelvora-test-" + std::to_string(random()) + "-" + std::to_string(++counter);
        std::error_code ec;
        // Returns false when the name already exists, so a collision just tries another name.
        if (std::filesystem::create_directory(base / name, ec)) {
            path_ = (base / name).generic_string();
            return;
        }
    }
    // All 100 names were taken or could not be created.
    throw std::runtime_error("cannot make a temporary directory");
}
#else
TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kelvora-test-XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so pattern then holds the created path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}
#endif

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& content) {
    // Binary mode and trunc: the file holds exactly content, with no line-ending translation.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

}  // namespace kelvora::test
