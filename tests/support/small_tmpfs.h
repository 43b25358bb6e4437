#pragma once
#include <cstddef>
#include <string>

#include "support/temp_dir.h"

namespace kelvora::test {

// A tmpfs of a few pages on a fresh directory, to run a disk full. It is
// mounted inside a mount namespace of this thread's own, so nothing outside
// the test ever sees it. Needs root (or CAP_SYS_ADMIN); without it mounted()
// is false and skipReason() says why, for GTEST_SKIP.
class SmallTmpfs {
public:
    explicit SmallTmpfs(size_t bytes);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& skipReason() const { return skipReason_; }
    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // Takes every free byte with the file "filler"; false when the disk did not fill.
    bool Fill();
    // Names in the directory other than "filler", sorted.
    std::string Listing() const;

private:
    TempDir dir_;
    std::string path_;
    bool mounted_ = false;
    std::string skipReason_;
};

}  // namespace kelvora::test
