#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelvora::health {

// When the entries were written, as a zip stores it (local time, two-second steps).
struct ZipTime {
    int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// A zip of in-memory files, built whole in memory: each entry deflated with
// zlib (stored when deflating does not make it smaller), its CRC-32 and sizes
// in its local header (no data descriptors), names flagged as UTF-8, then the
// central directory. No ZIP64: an archive that would need it (an entry or the
// whole past 4 GiB, more than 65535 entries) is refused.
class ZipWriter {
public:
    explicit ZipWriter(ZipTime time = {});

    // Adds one file; false (Problem() says why) when it cannot be stored.
    bool Add(const std::string& name, const std::string& content);
    // The archive's bytes; nothing after a failed Add.
    std::optional<std::string> Finish();
    const std::string& Problem() const { return problem_; }

private:
    uint16_t dosTime_ = 0, dosDate_ = 0;
    std::string data_;       // local headers and contents so far
    std::string directory_;  // central directory entries so far
    uint32_t entries_ = 0;
    std::string problem_;
};

// The zip of `entries` (name, content), or nothing with `problem` set.
std::optional<std::string> BuildZip(const std::vector<std::pair<std::string, std::string>>& entries, ZipTime time,
                                    std::string& problem);

}  // namespace kelvora::health
